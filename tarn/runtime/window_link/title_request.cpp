/*
 * Moves a title cell from one state to the next by visiting the request; only a take that finds a
 * pending text reports a change for the window.
 */
#include "tarn/runtime/window_link/title_request.h"

namespace tarn {
namespace {

struct TitleMerger {
  TitleCell& cell;

  MergedTitle operator()(InitialTitle& initial) const {
    if (!std::holds_alternative<std::monostate>(cell)) return {std::move(cell), false};
    return {AppliedTitle{std::move(initial.text)}, false};
  }
  MergedTitle operator()(SetTitle& set) const {
    // Compares with the applied or the pending text. An empty cell has none, so even an empty
    // title becomes pending there.
    if (title_text(cell) == set.text) return {std::move(cell), false};
    return {PendingTitle{std::move(set.text)}, false};
  }
  MergedTitle operator()(TakeTitle&) const {
    auto* pending = std::get_if<PendingTitle>(&cell);
    if (pending == nullptr) return {std::move(cell), false};
    return {AppliedTitle{std::move(pending->text)}, true};
  }
};

}  // namespace

MergedTitle merge_title_request(TitleCell cell, TitleMerge request) {
  // The visitor refers to this function's own copy of the cell and may move out of it.
  return std::visit(TitleMerger{cell}, request);
}

std::optional<std::string> title_text(const TitleCell& cell) {
  if (const auto* applied = std::get_if<AppliedTitle>(&cell)) return applied->text;
  if (const auto* pending = std::get_if<PendingTitle>(&cell)) return pending->text;
  return std::nullopt;
}

}  // namespace tarn
