#include "tarn/runtime/paint/text_runs.h"

#include <algorithm>
#include <cstdint>

namespace tarn {
namespace {

constexpr std::uint32_t kEllipsisBytes = 3;  // U+2026 in UTF-8

}  // namespace

ByteSpan run_through_cut(ByteSpan run, ByteSpan cut) {
  const std::uint32_t ellipsis_end = cut.start + kEllipsisBytes;
  // After the cut every offset moves by ellipsis_end - cut.end, which is
  // negative for a cut longer than the ellipsis; the sum stays in range.
  const auto after_cut = [&](std::uint32_t offset) {
    return static_cast<std::uint32_t>(std::int64_t{offset} + ellipsis_end - cut.end);
  };
  if (run.end <= cut.start) return run;
  if (run.start >= cut.end) return {after_cut(run.start), after_cut(run.end)};
  if (run.end > cut.end) {
    const std::uint32_t start = run.start <= cut.start ? run.start : ellipsis_end;
    return {start, std::max(after_cut(run.end), start)};
  }
  if (run.start < cut.start) return {run.start, ellipsis_end};
  return {ellipsis_end, ellipsis_end};
}

}  // namespace tarn
