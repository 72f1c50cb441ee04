#include "tarn/runtime/paint/keep/verify.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/input_regions.h"

namespace tarn {
namespace {

template <class T>
base::Result<void> same_list(std::string_view name, const std::vector<T>& kept,
                             const std::vector<T>& fresh) {
  const auto [k, f] = std::ranges::mismatch(kept, fresh);
  if (k == kept.end() && f == fresh.end()) return {};
  return base::err(fmt::format("{} differ at {} of {} kept and {} fresh", name, k - kept.begin(),
                               kept.size(), fresh.size()));
}

}  // namespace

base::Result<void> same_paint(const DisplayList& kept, const InputRegions& kept_regions,
                              const DisplayList& fresh, const InputRegions& fresh_regions) {
  TRY(same_list("records", kept.instances, fresh.instances));
  TRY(same_list("drawn nodes", kept.drawn, fresh.drawn));
  TRY(same_list("turns", kept.turns, fresh.turns));
  TRY(same_list("pointer regions", kept_regions.pointer_regions, fresh_regions.pointer_regions));
  TRY(same_list("wheel regions", kept_regions.wheel_regions, fresh_regions.wheel_regions));
  TRY(same_list("window regions", kept_regions.window_regions, fresh_regions.window_regions));
  TRY(same_list("tooltip regions", kept_regions.tooltip_regions, fresh_regions.tooltip_regions));
  TRY(same_list("help regions", kept_regions.help_regions, fresh_regions.help_regions));
  return {};
}

}  // namespace tarn
