/*
 * Works out how far rows must be drawn from their new places so that a reorder starts where they
 * stood. It keeps the rows found in both orders, stacks them once in the old order and once in the
 * new with the heights shown now, and records the difference of the two tops.
 */
#include "tarn/runtime/virtual_list/row_reorder/shifts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarn {
namespace {

using Followers = std::unordered_map<std::uint64_t, SpringFollower, base::FxIdHash>;

// A shift under this is no move.
constexpr float kLeastShift = 1.0f / 64.0f;

// A row in both orders, with its place in the old one.
struct CommonRow {
  std::uint64_t id = 0;
  std::size_t old_place = 0;
};

float shown_height(const Followers& followers, std::uint64_t id) {
  const auto f = followers.find(id);
  return f == followers.end() ? 0.0f : f->second.position;
}

// Each row's top when `rows` stand one after another in the given order.
GrowthMap<float> stacked_tops(std::span<const CommonRow> rows, float gap,
                              const Followers& followers) {
  GrowthMap<float> tops;
  tops.reserve(rows.size());
  float top = 0.0f;
  for (const CommonRow& row : rows) {
    tops.emplace(row.id, top);
    // Heights 20 and 30 with a gap of 4 give tops 0 and 24, and a third row would start at 58.
    top += shown_height(followers, row.id) + gap;
  }
  return tops;
}

}  // namespace

void compute_row_reorder(RowReorder& reorder, bool enabled, std::span<const std::uint64_t> previous,
                         std::span<const std::uint64_t> next, float gap,
                         const Followers& followers) {
  reorder.shifts.clear();
  if (!enabled || std::ranges::equal(previous, next)) return;
  GrowthMap<std::size_t> old_place;
  old_place.reserve(previous.size());
  for (std::size_t i = 0; i < previous.size(); ++i)
    old_place.emplace(previous[i], i);
  std::vector<CommonRow> in_new_order;
  for (const std::uint64_t id : next)
    if (const auto found = old_place.find(id); found != old_place.end())
      in_new_order.push_back({id, found->second});
  // Rows added or removed leave the common rows in ascending old places, so such a change alone
  // produces no shift.
  if (std::ranges::is_sorted(in_new_order, {}, &CommonRow::old_place)) return;
  std::vector<CommonRow> in_old_order = in_new_order;
  std::ranges::sort(in_old_order, {}, &CommonRow::old_place);
  const GrowthMap<float> old_tops = stacked_tops(in_old_order, gap, followers);
  const GrowthMap<float> new_tops = stacked_tops(in_new_order, gap, followers);
  for (const CommonRow& row : in_new_order) {
    // Rows A (20 high) and B (30 high) with gap 4, swapped from A, B to B, A, have old tops 0 and
    // 24 and new tops 34 and 0. A gets -34 and B gets +24. Both maps hold the same ids, so `at`
    // finds every row.
    const float shift = old_tops.at(row.id) - new_tops.at(row.id);
    if (std::fabs(shift) > kLeastShift) reorder.shifts.emplace(row.id, shift);
  }
}

}  // namespace tarn
