#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarn/states/reply_slot.h"

namespace tarn {

// The worker's hold on a request: when the last copy goes, the request's
// slot is closed.
class ReplyHandle {
 public:
  explicit ReplyHandle(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;
  ~ReplyHandle() { reply_slot_update(*slot_, reply_command::Close{}); }

  [[nodiscard]] const std::shared_ptr<ReplySlot>& slot() const { return slot_; }

 private:
  std::shared_ptr<ReplySlot> slot_;
};

// How the worker wakes a requester: it sets the flag to 1, then calls.
struct JobWaker {
  std::shared_ptr<std::atomic<std::uint8_t>> flag;
  std::shared_ptr<const std::function<void()>> wake;
};

// Which of the two start commands began a job: the worker serves them
// alike and only keeps the kind with the job.
enum class JobKind : std::uint8_t { First, Second };

// The request a clipboard worker serves; its thread only.
struct ClipboardJob {
  JobKind kind = JobKind::First;
  std::uint64_t key_a = 0;
  std::uint64_t key_b = 0;
  std::uint32_t key_c = 0;
  std::weak_ptr<ReplySlot> reply;
  std::optional<JobWaker> waker;
  std::uint64_t extra = 0;
  std::uint32_t generation = 0;
};

struct JobSlot {
  std::optional<ClipboardJob> job;
};

namespace job_effect {
// Settle the outcome into the slot, then let the hold go.
struct Deliver {
  ReplyOutcome outcome;
  std::shared_ptr<ReplySlot> slot;
};
struct Wake {
  JobWaker waker;
};
struct Registered {
  std::uint64_t key_b = 0;
  std::uint32_t key_c = 0;
  std::uint32_t generation = 0;
};
struct Stop {};
}  // namespace job_effect

using JobEffect =
    std::variant<job_effect::Deliver, job_effect::Wake, job_effect::Registered, job_effect::Stop>;

namespace job_command {
// Commands 0 and 1: a new job of that kind replaces the current one.
struct Start {
  JobKind kind = JobKind::First;
  std::uint64_t key_a = 0;
  std::uint64_t key_b = 0;
  std::uint32_t key_c = 0;
  std::shared_ptr<ReplySlot> reply;
  std::optional<JobWaker> waker;
  std::uint64_t extra = 0;
};
// Command 2: the job ends unanswered.
struct Abandon {};
// Command 3: a held job keeps running, else it ends unanswered.
struct Hold {
  bool flag = false;
};
// Command 4: the job ends without text.
struct Finish {};
// Command 5: only the job of that generation; the flag keeps it running.
struct Expire {
  std::uint32_t generation = 0;
  bool flag = false;
};
// Command 6: ends with Ended when the flag is set, else Declined.
struct Conclude {
  bool flag = false;
};
}  // namespace job_command

using JobCommand = std::variant<job_command::Start, job_command::Abandon, job_command::Hold,
                                job_command::Finish, job_command::Expire, job_command::Conclude>;

// What the worker must do, in order, after one command.
std::vector<JobEffect> job_slot_command(std::uint32_t& generation, JobSlot& slot,
                                        JobCommand command);
// Ends the job with the outcome: the requester's slot receives it before
// the waker is called.
std::vector<JobEffect> job_slot_retire(JobSlot& slot, ReplyOutcome outcome);

}  // namespace tarn
