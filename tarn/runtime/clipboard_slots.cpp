/*
 * Keeps at most one clipboard job in a slot and turns each command into an ordered list of
 * effects, which the caller carries out. Every way a job ends goes through job_slot_retire, which
 * empties the slot and yields the delivery before the wake. A start retires the current job first
 * and then gives the new one the next generation number.
 */
#include "tarn/runtime/clipboard_slots.h"

namespace tarn {
namespace {

std::vector<JobEffect> start(std::uint32_t& generation, JobSlot& slot, job_command::Start s) {
  std::vector<JobEffect> effects = job_slot_retire(slot, ReplyCode::Abandoned);
  generation += 1;
  slot.job = ClipboardJob{s.kind, s.key_a, s.key_b, s.key_c, s.reply, s.waker, s.extra, generation};
  // The job holds the reply weakly, so dropping this reference leaves the requester's side to
  // decide how long the slot lives.
  s.reply.reset();
  effects.emplace_back(job_effect::Registered{s.key_b, s.key_c, generation});
  // The job got its own copy of the waker above, so the requester is woken now and again when the
  // job retires.
  if (s.waker) effects.emplace_back(job_effect::Wake{std::move(*s.waker)});
  return effects;
}

}  // namespace

std::vector<JobEffect> job_slot_retire(JobSlot& slot, ReplyOutcome outcome) {
  if (!slot.job) return {};
  ClipboardJob job = std::move(*slot.job);
  // With the slot emptied here, a second retire finds no job and yields no effects.
  slot.job.reset();
  std::vector<JobEffect> effects;
  // lock() raises the count only while the requester still holds the slot.
  if (std::shared_ptr<ReplySlot> reply = job.reply.lock()) {
    effects.emplace_back(job_effect::Deliver{std::move(outcome), std::move(reply)});
  }
  if (job.waker) effects.emplace_back(job_effect::Wake{std::move(*job.waker)});
  return effects;
}

std::vector<JobEffect> job_slot_command(std::uint32_t& generation, JobSlot& slot,
                                        JobCommand command) {
  namespace c = job_command;
  if (auto* s = std::get_if<c::Start>(&command)) return start(generation, slot, std::move(*s));
  if (std::holds_alternative<c::Abandon>(command)) {
    return job_slot_retire(slot, ReplyCode::Abandoned);
  }
  if (auto* hold = std::get_if<c::Hold>(&command)) {
    // A held job stays in the slot with its reply unsettled; with no job the retire below yields
    // nothing.
    if (slot.job && hold->flag) return {job_effect::Stop{}};
    return job_slot_retire(slot, ReplyCode::Abandoned);
  }
  if (std::holds_alternative<c::Finish>(command)) return job_slot_retire(slot, ReplyCode::Ended);
  if (auto* expire = std::get_if<c::Expire>(&command)) {
    // An expiry that arrives late must not end a newer job: if generation 5 was replaced by 6,
    // Expire 5 does nothing.
    if (!slot.job || slot.job->generation != expire->generation) return {};
    if (expire->flag) return {job_effect::Stop{}};
    return job_slot_retire(slot, ReplyCode::Abandoned);
  }
  const auto& conclude = std::get<c::Conclude>(command);
  return job_slot_retire(slot, conclude.flag ? ReplyCode::Ended : ReplyCode::Declined);
}

}  // namespace tarn
