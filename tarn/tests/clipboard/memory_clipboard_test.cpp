/*
 * Tests the clipboard that lives in memory, where jobs are plain calls and their results can be
 * checked at once, without a thread or a display server. A write fills the contents, and a timed
 * one also sets up a record that later ticks and jobs use to decide whether the copy is still ours
 * to clear. Time is an argument of the tick, so expiry needs no waiting. The later tests go
 * through a runtime, whose pending write and queued reads are served by one call, and through the
 * outcome slot, from which a writer learns how its copy fared.
 */
#include "tarn/clipboard/memory_clipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "tarn/runtime/frame/memory_requests.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Without clear_after the copy is an untimed one, which is not tracked for clearing.
ClipboardContent text(std::string t, std::optional<std::chrono::nanoseconds> clear_after = {}) {
  ClipboardContent c;
  c.text = std::move(t);
  c.clear_after = clear_after;
  return c;
}

// Another program replaces the contents.
void replaced_elsewhere(MemoryClipboard& memory, std::string t) {
  const std::lock_guard hold(memory.lock);
  memory.contents = PasteContent{};
  memory.contents.text = std::move(t);
  // The text put in may equal ours, so the raised sequence number is what tells a later check that
  // the contents have changed hands.
  ++memory.seq;
}

TEST(MemoryClipboard, ASensitiveCopyIsClearedOnlyWhileStillOurs) {
  struct Case {
    const char* name;
    bool replaced;
    bool second_copy;
    std::string left;
  };
  // With a second copy, the tick finds only the record of that copy and clears it. After a foreign
  // replacement the tick must leave "theirs" alone, yet the record still goes back to Idle,
  // because there is nothing left to watch.
  for (const Case& c : {Case{"expires_while_ours", false, false, ""},
                        Case{"replaced_by_another_program", true, false, "theirs"},
                        Case{"a_second_copy_is_cleared_instead", false, true, ""}}) {
    MemoryClipboard memory;
    memory_clipboard_job(memory, clipboard::job::Write{text("first", 1s), std::nullopt});
    if (c.replaced) replaced_elsewhere(memory, "theirs");
    if (c.second_copy)
      memory_clipboard_job(memory, clipboard::job::Write{text("second", 1s), std::nullopt});
    // One hour ahead is far past the one second limit, so the copy counts as expired without any
    // sleeping.
    memory_ownership_tick(memory, Clock::now() + 1h);
    EXPECT_EQ(memory.contents.text, c.left) << c.name;
    EXPECT_EQ(memory.record.state, OwnershipState::Idle) << c.name;
  }
}

TEST(MemoryClipboard, AClearRequestClearsOnlyOurSensitiveCopy) {
  MemoryClipboard memory;
  // An untimed copy comes first, to show that the clear request leaves it in place; the same
  // request then empties the timed one.
  memory_clipboard_job(memory, clipboard::job::Write{text("plain"), std::nullopt});
  memory_clipboard_job(memory, clipboard::job::ClearIfOurs{});
  EXPECT_EQ(memory.contents.text, "plain") << "an untimed copy is not tracked";
  memory_clipboard_job(memory, clipboard::job::Write{text("secret", 60s), std::nullopt});
  EXPECT_TRUE(memory_still_ours(memory));
  memory_clipboard_job(memory, clipboard::job::ClearIfOurs{});
  EXPECT_TRUE(memory.contents.empty());
  EXPECT_FALSE(memory_still_ours(memory));
}

TEST(MemoryClipboard, AFailureMessageFailsEveryWriteAndWakesTheWriter) {
  MemoryClipboard memory;
  memory_clipboard_job(memory, clipboard::job::Write{text("kept"), std::nullopt});
  // The failure is set only after a write has succeeded, so the check for "kept" shows that a
  // failed write leaves the earlier contents untouched.
  memory.failure = "no clipboard here";
  auto flag = std::make_shared<std::atomic<bool>>(false);
  int wakes = 0;
  // The writer may be waiting on the flag or rely on the callback, so a failed write has to set
  // the one and call the other, and to call it once.
  const WakeWords words{flag, std::make_shared<const std::function<void()>>([&] { ++wakes; })};
  memory_clipboard_job(memory, clipboard::job::Write{text("lost"), words});
  EXPECT_EQ(memory.contents.text, "kept");
  EXPECT_TRUE(flag->load());
  EXPECT_EQ(wakes, 1);
}

TEST(MemoryClipboard, ReadsByModeAndRequest) {
  MemoryClipboard memory;
  EXPECT_FALSE(memory_read(memory, paste_request::ForEditor{"f", PasteMode::Rich}))
      << "an editor's paste on an empty clipboard gets no reply";
  // A read by id is answered even when there is nothing to give, so whoever asked is not left
  // waiting.
  const std::optional<PasteReply> empty = memory_read(memory, paste_request::ById{1});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->content.empty());
  ClipboardContent rich = text("a");
  rich.html = "<b onclick=x>a</b>";
  rich.files = {"/tmp/a.mp4"};
  memory_clipboard_job(memory, clipboard::job::Write{std::move(rich), std::nullopt});
  const std::optional<PasteReply> plain =
      memory_read(memory, paste_request::ForEditor{"f", PasteMode::Plain});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->content.html);
  const std::optional<PasteReply> html =
      memory_read(memory, paste_request::ForEditor{"f", PasteMode::Rich});
  ASSERT_TRUE(html);
  EXPECT_EQ(html->content.html, "<b>a</b>") << "pasted HTML is sanitised";
  // The files are dropped only from the editor's reply; the read by id that follows still finds
  // the one file of the same copy.
  EXPECT_TRUE(html->content.files.empty());
  const std::optional<PasteReply> media = memory_read(memory, paste_request::ById{2});
  EXPECT_EQ(media->content.files.size(), 1u);

  ClipboardContent files_only;
  files_only.files = {"/tmp/b.mp4"};
  memory_clipboard_job(memory, clipboard::job::Write{std::move(files_only), std::nullopt});
  EXPECT_FALSE(memory_read(memory, paste_request::ForEditor{"f", PasteMode::Rich}))
      << "files alone give an editor's rich paste nothing";
}

// A rich copy with pills that comes back unchanged is the window's own;
// after another program's copy, or with its text changed, it is not.
TEST(MemoryClipboard, ARichCopyWithPillsReadsBackAsOwn) {
  struct Case {
    const char* name;
    bool replaced;
    std::string text;
    bool own;
  };
  // In the last case the HTML still has the pill "team" while the text is only "ask", so the two
  // no longer agree and the copy does not count as own.
  for (const Case& c : {Case{"unchanged", false, "ask team", true},
                        Case{"replaced_elsewhere", true, "ask team", false},
                        Case{"no_pill_in_the_text", false, "ask", false}}) {
    MemoryClipboard memory;
    ClipboardContent rich = text(c.text);
    rich.html = "<p>ask <span data-pill=\"7\">team</span></p>";
    memory_clipboard_job(memory, clipboard::job::Write{std::move(rich), std::nullopt});
    if (c.replaced) {
      // The same text and HTML are put back, so comparing the contents alone would wrongly take
      // the copy for the window's own.
      replaced_elsewhere(memory, c.text);
      memory.contents.html = "<p>ask <span data-pill=\"7\">team</span></p>";
    }
    const std::optional<PasteReply> reply =
        memory_read(memory, paste_request::ForEditor{"f", PasteMode::Rich});
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ(reply->content.own, c.own) << c.name;
  }
  MemoryClipboard memory;
  ClipboardContent secret = text("ask team", 1s);
  secret.html = "<p>ask <span data-pill=\"7\">team</span></p>";
  memory_clipboard_job(memory, clipboard::job::Write{std::move(secret), std::nullopt});
  EXPECT_EQ(memory.record.pills_state, PillsState::None) << "a timed copy holds no pills";
}

// A handler that writes and then reads sees its own write in the reply,
// within the same service.
TEST(MemoryRequests, AWriteThenAReadInOneServiceReadsTheWrite) {
  auto rt = test::make_runtime();
  rt->memory_clipboard = std::make_shared<MemoryClipboard>();
  rt->clipboard.pending_write = text("mine");
  // The read is queued before the service runs. The service has to do the pending write first, or
  // this read would find an empty clipboard.
  rt->clipboard.read_queue = {5};
  service_memory_requests(*rt);
  ASSERT_EQ(rt->input.input_queue.size(), 1u);
  // The answer arrives as an input event in the runtime's queue, with the id that was queued.
  const auto* read = std::get_if<input::ClipboardRead>(&rt->input.input_queue[0].event);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->id, 5u);
  EXPECT_EQ(read->content.text, "mine");
  // The service takes the write out, so the next service does not write it again.
  EXPECT_FALSE(rt->clipboard.pending_write);
}

// What a timed copy's writer hears: written, then why it ended; a plain
// copy's outcome hears nothing, a failed write the error.
TEST(CopyOutcome, TheWriterHearsHowItsCopyFared) {
  using Status = std::optional<CopyStatus>;
  const auto ended = [](CopyEndReason r) { return Status(copy_status::Ended{r}); };
  struct Case {
    const char* name;
    // What happens to the timed copy after it was written and before its status is read.
    std::function<void(MemoryClipboard&)> then;
    Status want;
  };
  const Case cases[] = {
      {"still on the clipboard", [](MemoryClipboard&) {}, Status(copy_status::Written{})},
      {"expired while ours",
       [](MemoryClipboard& m) { memory_ownership_tick(m, Clock::now() + 1h); },
       ended(CopyEndReason::Cleared)},
      {"replaced by another program",
       [](MemoryClipboard& m) {
         replaced_elsewhere(m, "theirs");
         // The tick gets the present time, so the 60 seconds are not over and it is the foreign
         // contents that end the copy.
         memory_ownership_tick(m, Clock::now());
       },
       ended(CopyEndReason::NotCleared)},
      {"replaced by our next copy",
       [](MemoryClipboard& m) {
         // No tick is needed here: the next write itself ends the record of the copy it replaces.
         memory_clipboard_job(m, clipboard::job::Write{text("next"), std::nullopt});
       },
       ended(CopyEndReason::NotCleared)},
      {"cleared on the window's request",
       [](MemoryClipboard& m) { memory_clipboard_job(m, clipboard::job::ClearIfOurs{}); },
       ended(CopyEndReason::Cleared)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryClipboard memory;
    ClipboardContent secret = text("secret", 60s);
    secret.outcome = std::make_shared<ReplySlot>();
    // The content is moved into the job, so the slot is kept through a second pointer to be read
    // afterwards.
    const std::shared_ptr<ReplySlot> outcome = secret.outcome;
    memory_clipboard_job(memory, clipboard::job::Write{std::move(secret), std::nullopt});
    c.then(memory);
    EXPECT_EQ(copy_status_of(*outcome), c.want);
  }

  MemoryClipboard memory;
  ClipboardContent plain = text("plain");
  plain.outcome = std::make_shared<ReplySlot>();
  memory_clipboard_job(memory, clipboard::job::Write{plain, std::nullopt});
  EXPECT_EQ(copy_status_of(*plain.outcome), std::nullopt);
  memory.failure = "no clipboard here";
  ClipboardContent lost = text("lost", 60s);
  lost.outcome = std::make_shared<ReplySlot>();
  memory_clipboard_job(memory, clipboard::job::Write{lost, std::nullopt});
  EXPECT_EQ(copy_status_of(*lost.outcome), Status(copy_status::Failed{"no clipboard here"}));
}

// A withdrawal reaches the back end through the route the window gave the
// outcome: it clears that copy only, and a copy withdrawn before it was
// written is never written.
TEST(CopyOutcome, CancellingWithdrawsOnlyItsOwnCopy) {
  auto rt = test::make_runtime();
  rt->memory_clipboard = std::make_shared<MemoryClipboard>();
  MemoryClipboard& memory = *rt->memory_clipboard;
  // Sends a timed copy through the runtime and returns its outcome slot, which is also what
  // cancel_copy takes to withdraw that copy.
  const auto write = [&](std::string t) {
    ClipboardContent c = text(std::move(t), 60s);
    c.outcome = std::make_shared<ReplySlot>();
    std::shared_ptr<ReplySlot> outcome = c.outcome;
    rt->clipboard.pending_write = std::move(c);
    service_memory_requests(*rt);
    return outcome;
  };
  const std::shared_ptr<ReplySlot> first = write("first");
  const std::shared_ptr<ReplySlot> second = write("second");
  // The first copy already ended as NotCleared when the second replaced it. Cancelling it now must
  // change neither that status nor the second copy.
  cancel_copy(first);
  EXPECT_EQ(memory.contents.text, "second") << "the first copy is no longer there to clear";
  EXPECT_EQ(copy_status_of(*first),
            std::optional<CopyStatus>(copy_status::Ended{CopyEndReason::NotCleared}));
  cancel_copy(second);
  EXPECT_TRUE(memory.contents.empty());
  EXPECT_EQ(copy_status_of(*second),
            std::optional<CopyStatus>(copy_status::Ended{CopyEndReason::Cleared}));

  ClipboardContent withdrawn = text("withdrawn", 60s);
  withdrawn.outcome = std::make_shared<ReplySlot>();
  // Cancelled before any service has seen the copy, so there is nothing to clear yet; the slot
  // itself has to remember the withdrawal until the write is due.
  cancel_copy(withdrawn.outcome);
  rt->clipboard.pending_write = withdrawn;
  service_memory_requests(*rt);
  // Cancelling the second copy has emptied the clipboard, so a write of the withdrawn text would
  // show here.
  EXPECT_TRUE(memory.contents.empty());
  EXPECT_EQ(copy_status_of(*withdrawn.outcome), std::nullopt);
}

}  // namespace
}  // namespace tarn
