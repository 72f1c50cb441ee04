#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace tarn {

// The outcome codes of a clipboard request that carry no text. What the
// three ended codes tell the requester is the clipboard worker's business.
enum class ReplyCode : std::uint32_t {
  Empty = 0,      // nothing delivered yet
  Again = 1,      // the worker asks to be polled again
  Ended = 2,      // closed after a poll, finished, or concluded
  Abandoned = 3,  // closed unpolled, replaced or ended
  Declined = 4,   // concluded without the flag
};

using ReplyOutcome = std::variant<std::string, ReplyCode>;

// Where a clipboard request's outcome travels back to whoever asked. Shared
// between the requester and the worker, which holds it only weakly while
// the job runs.
//
// A copy's outcome is one too: a timed copy on the clipboard is Again, its
// end one of the three ended codes (cleared, not cleared, clear failed), a
// failed write the error's text. The writer withdraws its copy with the
// cancel mark; the route, set before the write goes to a back end, takes
// the withdrawal there.
struct ReplySlot {
  using Route = std::function<void(std::weak_ptr<ReplySlot>)>;

  std::mutex lock;
  bool polled = false;
  std::uint32_t pending = 0;
  ReplyOutcome content = ReplyCode::Empty;
  bool cancelled = false;
  Route route;
};

namespace reply_command {
struct Poll {};
struct Again {};
struct Settle {
  ReplyOutcome outcome;
};
struct Store {
  ReplyOutcome outcome;
};
struct Close {};
}  // namespace reply_command

using ReplyCommand = std::variant<reply_command::Poll, reply_command::Again, reply_command::Settle,
                                  reply_command::Store, reply_command::Close>;

// Applies one command under the slot's lock; only Poll can answer yes.
bool reply_slot_update(ReplySlot& slot, ReplyCommand command);

// How a copy fared, as its writer hears of it.
enum class CopyEndReason : std::uint8_t { Cleared = 2, NotCleared = 3, ClearFailed = 4 };
namespace copy_status {
struct Written {
  friend bool operator==(const Written&, const Written&) = default;
};
struct Ended {
  CopyEndReason reason = CopyEndReason::NotCleared;
  friend bool operator==(const Ended&, const Ended&) = default;
};
struct Failed {
  std::string error;
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace copy_status
using CopyStatus = std::variant<copy_status::Written, copy_status::Ended, copy_status::Failed>;

void apply_copy_status(ReplySlot& outcome, CopyStatus status);
// The copy's status so far; none before the back end said anything.
[[nodiscard]] std::optional<CopyStatus> copy_status_of(ReplySlot& outcome);
// Only a copy the back end holds as written may be cleared on request.
[[nodiscard]] bool copy_permits_clearing(ReplySlot& outcome);
[[nodiscard]] bool copy_cancelled(ReplySlot& outcome);
void attach_outcome_route(ReplySlot& outcome, ReplySlot::Route route);
// Sets the cancel mark, then hands the withdrawal to the route, if any.
void cancel_copy(const std::shared_ptr<ReplySlot>& outcome);

}  // namespace tarn
