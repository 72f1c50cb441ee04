#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/el/virtual_list.h"

namespace tarn {

struct El;

// The scroll viewport around a virtual stack, as the commit finds it.
struct ScrollContext {
  std::string viewport_path;
  float extent = NAN;  // not finite: the window's height stands in
  // The viewport's scroll offset; the anchor correction is written back.
  float offset = 0.0f;
  bool follows_end = false;
};

// The commit's modes for one measuring of a stack.
struct VirtualStackFlags {
  bool keep_window = false;
  bool build_every_row = false;
  bool hold_viewport = false;  // the viewport's extent stays as the list has it
  bool trust_rows = false;     // the rows are known to be unchanged
  bool allow_narrowing = false;
  std::uint64_t generation = 0;  // the measure generation of new rows' stamps
  float window_height = 0.0f;
};

struct VirtualStackInput {
  const El& element;
  std::string_view path;
  float estimate = 0.0f;
  ScrollContext* scroll = nullptr;  // none outside a scroll viewport
  VirtualStackFlags flags;
};

struct WindowRow {
  std::size_t index = 0;
  std::string key;
  std::uint64_t memo_hash = 0;  // the identity the row is built under
};

struct VirtualStackRows {
  std::vector<WindowRow> rows;
  float space_before = 0.0f;
  float space_after = 0.0f;
  // One line per row key replaced because it repeated an earlier one.
  std::vector<std::string> duplicate_warnings;
};

// Brings a stack's list up to date with its element, rows and viewport, keeps
// the anchored row in place and returns the window of rows to build. Adds to
// `pinned_outside` the row paths of pinned rows that left the window.
VirtualStackRows measure_virtual_stack(const VirtualStackInput& input, VirtualList& list,
                                       KeySet& pinned_outside);

// Renames every key that repeats an earlier one to key#dupN, N the smallest
// counter from 1 no key uses; returns the renamed positions.
std::vector<std::size_t> rename_duplicate_keys(std::vector<std::string>& keys);

}  // namespace tarn
