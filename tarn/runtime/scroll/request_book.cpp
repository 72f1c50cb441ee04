/*
 * Keeps pending anchors and reveals in two lists and works out whether a reveal step calls for a
 * scroll. The push overloads hold each list to one entry per container by erasing the old entry
 * before appending, while `replace_anchors` and `restore` store their lists as given. `apply`
 * hands a command to its push or edits the lists directly; only a reveal step can answer with a
 * scroll, which the caller has to carry out.
 */
#include "tarn/runtime/scroll/request_book.h"

#include <algorithm>
#include <cmath>

namespace tarn {

void ScrollRequestBook::push(SetAnchorDropReveal command) {
  // The drops read the container path, so they have to run before the anchor is moved from.
  drop_anchor(command.anchor.container_path);
  drop_reveal(command.anchor.container_path);
  anchors_.push_back(std::move(command.anchor));
}

void ScrollRequestBook::push(SetAnchor command) {
  drop_anchor(command.anchor.container_path);
  anchors_.push_back(std::move(command.anchor));
}

void ScrollRequestBook::push(SetReveal command) {
  drop_reveal(command.reveal.container_path);
  reveals_.push_back(std::move(command.reveal));
}

std::optional<ScrollTo> ScrollRequestBook::apply(ScrollCommand command) {
  return std::visit(
      [this](auto&& c) -> std::optional<ScrollTo> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, RevealStep>) {
          return reveal_step(std::move(c));
        } else if constexpr (std::is_same_v<C, RetargetReveal>) {
          scroll::RevealRequest* reveal = reveal_of(c.container_path);
          // Only a reveal with a follow flag takes a new target, and the scope that went with the
          // old target is cleared.
          if (reveal && reveal->follow != 0) {
            reveal->target_path = std::move(c.target_path);
            reveal->scope.reset();
          }
        } else if constexpr (std::is_same_v<C, ClearAll>) {
          anchors_.clear();
          reveals_.clear();
        } else if constexpr (std::is_same_v<C, ClearReveals>) {
          reveals_.clear();
        } else {
          push(std::move(c));
        }
        return std::nullopt;
      },
      std::move(command));
}

std::optional<ScrollTo> ScrollRequestBook::reveal_step(RevealStep step) {
  const bool far = std::abs(step.target - step.current) >= 0.5;
  if (step.record) {
    push(SetReveal{{std::move(step.target_path), std::move(step.container_path),
                    std::move(step.scope), step.mode, step.follow}});
    // A recorded step answers even when the offset is already there, with `move` unset; an
    // unrecorded one then answers nothing.
    return ScrollTo{far, step.target};
  }
  // Flags only accumulate across repeats: a 1 from the first step survives a later 0.
  if (scroll::RevealRequest* reveal = reveal_of(step.container_path)) reveal->follow |= step.follow;
  if (!far) return std::nullopt;
  return ScrollTo{true, step.target};
}

bool ScrollRequestBook::names_container(std::string_view path) const {
  return std::ranges::any_of(anchors_, [&](const auto& a) { return a.container_path == path; }) ||
         std::ranges::any_of(reveals_, [&](const auto& r) { return r.container_path == path; });
}

void ScrollRequestBook::drop_anchor(std::string_view container) {
  std::erase_if(anchors_, [&](const ScrollAnchor& a) { return a.container_path == container; });
}

void ScrollRequestBook::drop_reveal(std::string_view container) {
  std::erase_if(reveals_,
                [&](const scroll::RevealRequest& r) { return r.container_path == container; });
}

scroll::RevealRequest* ScrollRequestBook::reveal_of(std::string_view container) {
  auto it = std::ranges::find(reveals_, container, &scroll::RevealRequest::container_path);
  return it == reveals_.end() ? nullptr : &*it;
}

}  // namespace tarn
