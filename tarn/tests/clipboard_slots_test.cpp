/*
 * Tests the small state machines that carry a reply from a worker to whoever asked for it.
 * Commands go into a slot through one update function, and the tests check the state that is left
 * and the effects that come back. A ReplySlot keeps an outcome and a pending count, and a JobSlot
 * keeps at most one job, whose end it reports as effects for the caller to carry out. Effects are
 * compared as short strings, in order, since the order of delivering and waking is part of the
 * contract.
 */
#include <gtest/gtest.h>

#include "tarn/runtime/clipboard_slots.h"

namespace tarn {
namespace {

namespace rc = reply_command;
namespace jc = job_command;

TEST(ReplySlot, Commands) {
  ReplySlot fresh;
  // This poll returns false but still leaves a mark: a slot that was polled closes as Ended, one
  // that never was closes as Abandoned.
  EXPECT_FALSE(reply_slot_update(fresh, rc::Poll{}));
  reply_slot_update(fresh, rc::Close{});
  EXPECT_EQ(fresh.content, ReplyOutcome(ReplyCode::Ended));

  ReplySlot unpolled;
  reply_slot_update(unpolled, rc::Close{});
  EXPECT_EQ(unpolled.content, ReplyOutcome(ReplyCode::Abandoned));

  ReplySlot delivered;
  reply_slot_update(delivered, rc::Store{std::string("hi")});
  // Closing only fills a slot that has no outcome yet, so the stored text survives.
  reply_slot_update(delivered, rc::Close{});
  EXPECT_EQ(delivered.content, ReplyOutcome(std::string("hi")));
  EXPECT_FALSE(reply_slot_update(delivered, rc::Poll{})) << "a text without a pending count";

  ReplySlot again;
  reply_slot_update(again, rc::Again{});
  EXPECT_EQ(again.pending, 1u);
  EXPECT_TRUE(reply_slot_update(again, rc::Poll{}));
  reply_slot_update(again, rc::Store{std::string()});
  // Polling does not use up the pending count, which is still 1 here; a text with a count of 0
  // gave false above.
  EXPECT_TRUE(reply_slot_update(again, rc::Poll{})) << "an empty text is still a text";
  reply_slot_update(again, rc::Settle{ReplyCode::Declined});
  // This is the second settling for a single pending count. The count stops at 0 instead of
  // wrapping round, and the later outcome replaces the earlier one.
  reply_slot_update(again, rc::Settle{std::string("late")});
  EXPECT_EQ(again.pending, 0u);
  EXPECT_EQ(again.content, ReplyOutcome(std::string("late")));

  ReplySlot code_one;
  // Storing the Again code does not raise the count as the Again command does, yet the poll is
  // true, because the code itself asks for another round.
  reply_slot_update(code_one, rc::Store{ReplyCode::Again});
  EXPECT_EQ(code_one.pending, 0u);
  EXPECT_TRUE(reply_slot_update(code_one, rc::Poll{}));
}

TEST(ReplyHandle, TheLastHolderClosesTheSlot) {
  auto slot = std::make_shared<ReplySlot>();
  {
    auto handle = std::make_shared<ReplyHandle>(slot);
    auto second = handle;
    // Two holders share one handle, so letting go of the first must leave the slot open and Empty.
    handle.reset();
    EXPECT_EQ(slot->content, ReplyOutcome(ReplyCode::Empty));
  }
  EXPECT_EQ(slot->content, ReplyOutcome(ReplyCode::Abandoned));
}

// The callback holds the log by reference, so the log has to outlive every waker made from it.
JobWaker waker(std::vector<std::string>& log, std::string name) {
  return JobWaker{
      std::make_shared<std::atomic<std::uint8_t>>(0),
      std::make_shared<const std::function<void()>>([&log, name] { log.push_back(name); })};
}

// The effects as short texts: "deliver(code)", "wake", "registered(gen)",
// "stop".
std::vector<std::string> describe(const std::vector<JobEffect>& effects) {
  // Carries out the wakes as it goes, so the names land in the log in the order of the effects.
  // Reply codes are printed as their numbers and texts as they are.
  std::vector<std::string> out;
  for (const JobEffect& e : effects) {
    if (const auto* d = std::get_if<job_effect::Deliver>(&e)) {
      const auto* code = std::get_if<ReplyCode>(&d->outcome);
      out.push_back(
          "deliver(" +
          (code ? std::to_string(static_cast<int>(*code)) : std::get<std::string>(d->outcome)) +
          ")");
    } else if (const auto* w = std::get_if<job_effect::Wake>(&e)) {
      (*w->waker.wake)();
      out.push_back("wake");
    } else if (const auto* r = std::get_if<job_effect::Registered>(&e)) {
      out.push_back("registered(" + std::to_string(r->generation) + ")");
    } else {
      out.push_back("stop");
    }
  }
  return out;
}

// The generation lives beside the slot and not in it, so it goes on counting when a job is
// replaced: the first start registers 1, the second 2.
struct Worker {
  jc::Start start(std::shared_ptr<ReplySlot> reply, std::optional<JobWaker> w) {
    return jc::Start{JobKind::First, 1, 2, 3, std::move(reply), std::move(w), 0};
  }
  std::uint32_t generation = 0;
  JobSlot slot;
  std::vector<std::string> woken;
};

TEST(JobSlot, StartReplacingAJob) {
  Worker w;
  auto first = std::make_shared<ReplySlot>();
  EXPECT_EQ(
      describe(job_slot_command(w.generation, w.slot, w.start(first, waker(w.woken, "first")))),
      (std::vector<std::string>{"registered(1)", "wake"}));
  EXPECT_EQ(first.use_count(), 1) << "the worker holds the slot weakly";
  auto second = std::make_shared<ReplySlot>();
  // The old requester is answered and woken before the new job is registered, so "first" stands in
  // the log twice, once for its start and once for its replacement, and then "second".
  EXPECT_EQ(
      describe(job_slot_command(w.generation, w.slot, w.start(second, waker(w.woken, "second")))),
      (std::vector<std::string>{"deliver(3)", "wake", "registered(2)", "wake"}));
  EXPECT_EQ(w.woken, (std::vector<std::string>{"first", "first", "second"}));
}

TEST(JobSlot, CommandEffects) {
  struct Case {
    const char* name;
    JobCommand command;
    bool requester_alive;
    std::vector<std::string> effects;
    bool job_left;
  };
  // A job started on a fresh worker has generation 1. Expire with 1 therefore ends or stops it,
  // while 7 stands for a timer of some other job and must change nothing.
  const Case cases[] = {
      {"abandon", jc::Abandon{}, true, {"deliver(3)", "wake"}, false},
      {"abandon, requester gone", jc::Abandon{}, false, {"wake"}, false},
      {"hold with the flag", jc::Hold{true}, true, {"stop"}, true},
      {"hold without the flag", jc::Hold{false}, true, {"deliver(3)", "wake"}, false},
      {"finish", jc::Finish{}, true, {"deliver(2)", "wake"}, false},
      {"expire, current generation, flag", jc::Expire{1, true}, true, {"stop"}, true},
      {"expire, current generation", jc::Expire{1, false}, true, {"deliver(3)", "wake"}, false},
      {"expire, other generation", jc::Expire{7, false}, true, {}, true},
      {"conclude with the flag", jc::Conclude{true}, true, {"deliver(2)", "wake"}, false},
      {"conclude without the flag", jc::Conclude{false}, true, {"deliver(4)", "wake"}, false},
  };
  for (const Case& c : cases) {
    Worker w;
    auto reply = std::make_shared<ReplySlot>();
    job_slot_command(w.generation, w.slot, w.start(reply, waker(w.woken, "w")));
    // Drops the only strong pointer to the slot. The job can then deliver to nobody, but its waker
    // still has to run.
    if (!c.requester_alive) reply.reset();
    EXPECT_EQ(describe(job_slot_command(w.generation, w.slot, c.command)), c.effects) << c.name;
    EXPECT_EQ(w.slot.job.has_value(), c.job_left) << c.name;
  }
  // Without a job these commands have nobody to answer, so they give no effects at all.
  Worker idle;
  EXPECT_TRUE(job_slot_command(idle.generation, idle.slot, jc::Finish{}).empty());
  EXPECT_TRUE(job_slot_command(idle.generation, idle.slot, jc::Hold{true}).empty());
}

}  // namespace
}  // namespace tarn
