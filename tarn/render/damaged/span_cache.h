#pragma once

// The runs a window's loop-only frames redraw from, kept from one such
// frame to the next while the list they stand for changes only in the
// records a cycle names.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/render/render_loops.h"

namespace tarn {

struct SpanCache {
  bool filled = false;
  // The list the runs stand for, as the window's damage record counts it.
  std::uint64_t list = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // None when a layer scope was left open.
  std::optional<std::vector<DrawRun>> runs;
  // Frames served without a scan of the list.
  std::uint64_t hits = 0;
};

// The runs of `instances`, list `list` at this size: the kept ones, every
// run that holds a changed record grown by that record's new bounds, so
// that it still covers wherever the record was drawn since the scan; else
// the list scanned afresh and kept.
const std::optional<std::vector<DrawRun>>& display_runs(SpanCache& cache, std::uint64_t list,
                                                        std::span<const Instance> instances,
                                                        std::span<const std::uint32_t> changed,
                                                        std::uint32_t width, std::uint32_t height);

}  // namespace tarn
