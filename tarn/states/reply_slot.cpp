/*
 * Keeps a clipboard request's outcome in a slot that several threads may use, with access guarded
 * by the slot's lock. Commands change the content through reply_slot_update; a copy's statuses are
 * translated into those commands and read back by copy_status_of. Cancelling is kept apart from
 * the content: it sets a flag and calls the attached route.
 */
#include "tarn/states/reply_slot.h"

namespace tarn {
namespace {

// Takes no lock itself: the callers already hold it, and the mutex is not recursive. Text never
// matches a code.
bool is_code(const ReplyOutcome& o, ReplyCode code) {
  const auto* c = std::get_if<ReplyCode>(&o);
  return c != nullptr && *c == code;
}

}  // namespace

bool reply_slot_update(ReplySlot& slot, ReplyCommand command) {
  const std::lock_guard guard(slot.lock);
  return std::visit(
      [&slot](auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, reply_command::Poll>) {
          slot.polled = true;
          const bool text = std::holds_alternative<std::string>(slot.content);
          // Text answers yes only while an Again is still unsettled. After Again, Again and Settle
          // with text, `pending` is 1 and Poll answers true; one more Settle with text brings it
          // to 0 and Poll answers false.
          return (slot.pending != 0 && text) || is_code(slot.content, ReplyCode::Again);
        } else if constexpr (std::is_same_v<C, reply_command::Again>) {
          slot.content = ReplyCode::Again;
          slot.pending += 1;
        } else if constexpr (std::is_same_v<C, reply_command::Settle>) {
          slot.content = std::move(c.outcome);
          // The count is unsigned, so a Settle without an earlier Again must not wrap it.
          if (slot.pending != 0) slot.pending -= 1;
        } else if constexpr (std::is_same_v<C, reply_command::Store>) {
          slot.content = std::move(c.outcome);
        } else if (is_code(slot.content, ReplyCode::Empty)) {
          // Close fills only an empty slot; an outcome already delivered stays.
          slot.content = slot.polled ? ReplyCode::Ended : ReplyCode::Abandoned;
        }
        return false;
      },
      command);
}

void apply_copy_status(ReplySlot& outcome, CopyStatus status) {
  std::visit(
      [&outcome](auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, copy_status::Written>) {
          reply_slot_update(outcome, reply_command::Again{});
        } else if constexpr (std::is_same_v<S, copy_status::Ended>) {
          // The cast relies on both enums sharing numbers: Cleared, NotCleared and ClearFailed are
          // 2, 3 and 4, as are Ended, Abandoned and Declined.
          reply_slot_update(outcome, reply_command::Settle{static_cast<ReplyCode>(s.reason)});
        } else {
          reply_slot_update(outcome, reply_command::Settle{std::move(s.error)});
        }
      },
      status);
}

std::optional<CopyStatus> copy_status_of(ReplySlot& outcome) {
  const std::lock_guard guard(outcome.lock);
  if (const auto* text = std::get_if<std::string>(&outcome.content))
    return copy_status::Failed{*text};
  switch (std::get<ReplyCode>(outcome.content)) {
    case ReplyCode::Empty:
      return std::nullopt;
    case ReplyCode::Again:
      return copy_status::Written{};
    case ReplyCode::Ended:
      return copy_status::Ended{CopyEndReason::Cleared};
    case ReplyCode::Abandoned:
      return copy_status::Ended{CopyEndReason::NotCleared};
    case ReplyCode::Declined:
      return copy_status::Ended{CopyEndReason::ClearFailed};
  }
  return std::nullopt;
}

bool copy_permits_clearing(ReplySlot& outcome) {
  const std::lock_guard guard(outcome.lock);
  return is_code(outcome.content, ReplyCode::Again);
}

bool copy_cancelled(ReplySlot& outcome) {
  const std::lock_guard guard(outcome.lock);
  return outcome.cancelled;
}

void attach_outcome_route(ReplySlot& outcome, ReplySlot::Route route) {
  const std::lock_guard guard(outcome.lock);
  outcome.route = std::move(route);
}

void cancel_copy(const std::shared_ptr<ReplySlot>& outcome) {
  ReplySlot::Route route;
  {
    const std::lock_guard guard(outcome->lock);
    // A repeated cancel stops here, so the route is called at most once.
    if (outcome->cancelled) return;
    outcome->cancelled = true;
    route = outcome->route;
  }
  // Outside the lock: a memory clipboard handles the withdrawal at once
  // and reads the outcome again.
  if (route) route(outcome);
}

}  // namespace tarn
