#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"

namespace tarn {

inline constexpr std::size_t kUncapturedReportLimit = 16;

// "Out of Memory" for an out-of-memory error, else the layer's description.
std::string gpu_error_text(const gpu::Error& error);

// One device's uncaptured-error reports: each distinct text once, at most
// sixteen, then one line that says the rest are not shown.
struct GpuErrorReports {
  std::mutex mutex;
  std::vector<std::string> reported;
  bool stopped = false;
};

// The line to write for `error`, formed under the state's lock; nothing for
// a repeat or once the limit was reached.
std::optional<std::string> report_uncaptured_gpu_error(GpuErrorReports& reports,
                                                       const gpu::Error& error);

// A fresh report state behind the device's uncaptured-error callback,
// replacing an earlier one; the lines go to standard error.
void install_gpu_error_reporter(const gpu::Device& device);

}  // namespace tarn
