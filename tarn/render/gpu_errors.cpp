#include "tarn/render/gpu_errors.h"

#include <fmt/format.h>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace tarn {

std::string gpu_error_text(const gpu::Error& error) {
  return error.type == gpu::ErrorFilter::OutOfMemory ? "Out of Memory" : error.message;
}

std::optional<std::string> report_uncaptured_gpu_error(GpuErrorReports& reports,
                                                       const gpu::Error& error) {
  std::string text = gpu_error_text(error);
  std::lock_guard lock(reports.mutex);
  if (reports.stopped) return std::nullopt;
  if (std::find(reports.reported.begin(), reports.reported.end(), text) != reports.reported.end())
    return std::nullopt;
  if (reports.reported.size() >= kUncapturedReportLimit) {
    reports.stopped = true;
    return fmt::format(
        "tarn: {} distinct GPU errors went uncaptured; further uncaptured GPU errors are not "
        "shown\n",
        kUncapturedReportLimit);
  }
  reports.reported.push_back(text);
  return fmt::format("tarn: a GPU error went uncaptured: {}\n", text);
}

void install_gpu_error_reporter(const gpu::Device& device) {
  auto reports = std::make_shared<GpuErrorReports>();
  device.set_uncaptured_error_callback([reports](const gpu::Error& error) {
    // Written after the lock is released: a slow terminal holds no other
    // thread's report.
    if (auto line = report_uncaptured_gpu_error(*reports, error)) std::fputs(line->c_str(), stderr);
  });
}

}  // namespace tarn
