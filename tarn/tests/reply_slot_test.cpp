/*
 * Sends command sequences to reply slots, a new slot for each sequence, and checks what they leave
 * in the content, the pending count and the answer of a poll.
 */
#include <gtest/gtest.h>

#include "tarn/states/reply_slot.h"

namespace tarn {
namespace {

namespace rc = reply_command;

TEST(ReplySlot, Commands) {
  ReplySlot fresh;
  EXPECT_FALSE(reply_slot_update(fresh, rc::Poll{}));
  reply_slot_update(fresh, rc::Close{});
  EXPECT_EQ(fresh.content, ReplyOutcome(ReplyCode::Ended));

  // Without the poll the first slot had, closing ends in Abandoned instead of Ended.
  ReplySlot unpolled;
  reply_slot_update(unpolled, rc::Close{});
  EXPECT_EQ(unpolled.content, ReplyOutcome(ReplyCode::Abandoned));

  ReplySlot delivered;
  reply_slot_update(delivered, rc::Store{std::string("hi")});
  reply_slot_update(delivered, rc::Close{});
  EXPECT_EQ(delivered.content, ReplyOutcome(std::string("hi")));
  EXPECT_FALSE(reply_slot_update(delivered, rc::Poll{})) << "a text without a pending count";

  ReplySlot again;
  reply_slot_update(again, rc::Again{});
  EXPECT_EQ(again.pending, 1u);
  EXPECT_TRUE(reply_slot_update(again, rc::Poll{}));
  reply_slot_update(again, rc::Store{std::string()});
  EXPECT_TRUE(reply_slot_update(again, rc::Poll{})) << "an empty text is still a text";
  // Two settles follow a single Again: the count ends at 0, and the later outcome replaces the
  // earlier one.
  reply_slot_update(again, rc::Settle{ReplyCode::Declined});
  reply_slot_update(again, rc::Settle{std::string("late")});
  EXPECT_EQ(again.pending, 0u);
  EXPECT_EQ(again.content, ReplyOutcome(std::string("late")));

  // Storing the code Again leaves the count at 0, yet a poll still answers true.
  ReplySlot code_one;
  reply_slot_update(code_one, rc::Store{ReplyCode::Again});
  EXPECT_EQ(code_one.pending, 0u);
  EXPECT_TRUE(reply_slot_update(code_one, rc::Poll{}));
}

}  // namespace
}  // namespace tarn
