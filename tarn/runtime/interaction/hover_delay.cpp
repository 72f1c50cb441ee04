/*
 * Steps a per-path state machine whose entries live in the caller's vector. A path without an
 * entry is neither shown nor waiting, and only an Update can create one. Update starts or abandons
 * waits, and Due completes them once their time has come. No timer runs here: the caller must send
 * Due after the time a change returns.
 */
#include "tarn/runtime/interaction/hover_delay.h"

#include <algorithm>

namespace tarn {
namespace {

using Entries = std::vector<HoverDelayEntry>;

Entries::iterator find_entry(Entries& entries, std::string_view path) {
  return std::ranges::find_if(entries, [&](const HoverDelayEntry& e) { return e.path == path; });
}

// Gives the entry its new state and time and moves it to the end.
void move_to_end(Entries& entries, Entries::iterator entry, HoverDelayState state, double time) {
  // Taken out before the erase, which invalidates the iterator; `time` is a copy, so callers may
  // pass entry->time.
  HoverDelayEntry moved = std::move(*entry);
  entries.erase(entry);
  moved.state = state;
  moved.time = time;
  entries.push_back(std::move(moved));
}

HoverDelayOutcome first_update(Entries& entries, std::string_view path,
                               const hover_delay::Update& u) {
  if (!u.hovered || !u.show_allowed) return std::nullopt;
  if (u.delay_in <= 0.0f) {
    entries.push_back(HoverDelayEntry{std::string(path), HoverDelayState::Shown, 0.0});
    return HoverDelayChange{std::nullopt, true};
  }
  // At now = 10 with delay_in = 0.5, the entry waits until 10.5 and the caller is asked to wake
  // then.
  const double due = u.now + static_cast<double>(u.delay_in);
  entries.push_back(HoverDelayEntry{std::string(path), HoverDelayState::PendingShow, due});
  return HoverDelayChange{due, true};
}

HoverDelayOutcome update(Entries& entries, Entries::iterator entry, const hover_delay::Update& u) {
  // Only a pending show still depends on show_allowed; once shown, an element stays while hovered
  // even if the permission goes.
  const bool target = u.hovered && (entry->state != HoverDelayState::PendingShow || u.show_allowed);
  switch (entry->state) {
    case HoverDelayState::Shown: {
      if (target) return std::nullopt;
      if (u.delay_out <= 0.0f) {
        entries.erase(entry);
        return HoverDelayChange{std::nullopt, false};
      }
      const double due = u.now + static_cast<double>(u.delay_out);
      move_to_end(entries, entry, HoverDelayState::PendingHide, due);
      return HoverDelayChange{due, false};
    }
    case HoverDelayState::PendingHide:
      // The pointer came back within the grace time. Nothing is returned, and a Due that still
      // arrives finds the entry Shown and does nothing.
      if (target) move_to_end(entries, entry, HoverDelayState::Shown, entry->time);
      return std::nullopt;
    case HoverDelayState::PendingShow:
      // While the target holds, the first due time stands: further updates do not extend the wait.
      if (!target) entries.erase(entry);
      return std::nullopt;
  }
  return std::nullopt;
}

HoverDelayOutcome due(Entries& entries, Entries::iterator entry, double now) {
  // An early wake leaves the entry waiting, so one left from an abandoned wait cannot cut a newer
  // wait short.
  if (now < entry->time) return std::nullopt;
  if (entry->state == HoverDelayState::PendingShow) {
    move_to_end(entries, entry, HoverDelayState::Shown, entry->time);
    return HoverDelayChange{std::nullopt, true};
  }
  if (entry->state == HoverDelayState::PendingHide) {
    entries.erase(entry);
    return HoverDelayChange{std::nullopt, false};
  }
  return std::nullopt;
}

}  // namespace

HoverDelayOutcome hover_delay_step(Entries& entries, std::string_view path,
                                   const HoverDelayEvent& event) {
  const auto entry = find_entry(entries, path);
  if (entry == entries.end()) {
    const auto* u = std::get_if<hover_delay::Update>(&event);
    return u != nullptr ? first_update(entries, path, *u) : std::nullopt;
  }
  if (const auto* u = std::get_if<hover_delay::Update>(&event)) return update(entries, entry, *u);
  if (const auto* d = std::get_if<hover_delay::Due>(&event)) return due(entries, entry, d->now);
  if (std::holds_alternative<hover_delay::CancelPending>(event)) {
    if (entry->state == HoverDelayState::PendingShow) entries.erase(entry);
    return std::nullopt;
  }
  // HideNow is the only kind left here. A pending hide counts as shown, since its final change has
  // not been returned yet.
  const bool was_shown = entry->state != HoverDelayState::PendingShow;
  entries.erase(entry);
  return was_shown ? HoverDelayOutcome(HoverDelayChange{std::nullopt, false}) : std::nullopt;
}

bool hover_delay_forget(Entries& entries, std::string_view path) {
  const auto entry = find_entry(entries, path);
  if (entry == entries.end()) return false;
  const bool was_shown = entry->state != HoverDelayState::PendingShow;
  entries.erase(entry);
  return was_shown;
}

}  // namespace tarn
