#include "tarn-edit/style_sweep.h"

#include <algorithm>

namespace tarn {

namespace {

// The spans by start, the list's order kept between equal starts. A
// normalised buffer's list is already in that order.
void sort_by_start(std::vector<const EditSpan*>& spans) {
  const auto start = [](const EditSpan* s) { return s->start; };
  if (!std::ranges::is_sorted(spans, {}, start)) std::ranges::stable_sort(spans, {}, start);
}

}  // namespace

StyleSweep::StyleSweep(std::span<const EditSpan> styles) {
  for (const EditSpan& span : styles)
    (span.kind == StyleKind::Pill ? pills_ : others_).push_back(&span);
  sort_by_start(pills_);
  sort_by_start(others_);
}

std::span<const EditSpan* const> StyleSweep::pills_starting_in(std::uint64_t start,
                                                               std::uint64_t end) {
  while (next_pill_ < pills_.size() && pills_[next_pill_]->start < start)
    ++next_pill_;
  std::size_t last = next_pill_;
  while (last < pills_.size() && pills_[last]->start < end)
    ++last;
  return std::span(pills_).subspan(next_pill_, last - next_pill_);
}

const std::vector<const EditSpan*>& StyleSweep::overlapping(std::uint64_t start,
                                                            std::uint64_t end) {
  while (next_other_ < others_.size() && others_[next_other_]->start < end)
    open_.push_back(others_[next_other_++]);
  std::erase_if(open_, [&](const EditSpan* s) { return s->end <= start; });
  gathered_ = open_;
  // The spans all point into one list, so their addresses are its order.
  std::ranges::sort(gathered_, std::less<>());
  return gathered_;
}

}  // namespace tarn
