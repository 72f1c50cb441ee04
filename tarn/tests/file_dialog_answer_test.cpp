/*
 * Exercises how file dialog requests made in a handler turn into answers. Applying the handler's
 * requests puts one dialog in the window's single slot and refuses the next, and answers reach the
 * callbacks either when a frame runs or when the window's requests are drained. The tests append
 * each callback's outcome to a list of strings, so order and duplicates both show. Answers are
 * matched to requests by the id the open dialog carries.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/file_dialog_answer.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

struct App {
  std::vector<std::string> answers;
};

// An answer that is neither a path nor a failure reads as "cancelled", so the prefix alone tells
// the three outcomes apart.
std::string answer_text(const FileDialogResult& r) {
  if (const auto* path = std::get_if<std::filesystem::path>(&r)) return "path " + path->string();
  if (const auto* failed = std::get_if<FileDialogFailed>(&r)) return "failed " + failed->reason;
  return "cancelled";
}

void ask(HandlerCx& cx, std::string name) {
  cx.push_boxed_request(FileDialogKind::Folder, FileDialogRequest{},
                        typed_handler<void(FileDialogResult)>([name](App& a, FileDialogResult r) {
                          a.answers.push_back(name + ": " + answer_text(r));
                        }));
}

// A handler asks for two dialogs: the second is refused while the first is
// open, and the first is answered by the dialog's worker; each callback
// runs once, through the frames' dispatch.
TEST(FileDialogAnswer, EveryRequestIsAnsweredOnce) {
  App app;
  auto rt = test::make_runtime();
  auto hooks = testing::ScriptedHooks::of(app);
  HandlerCx cx;
  ask(cx, "first");
  ask(cx, "second");
  test::apply_requests(*rt, cx);
  rt->run_frame(hooks, 0.0, 0.0);
  EXPECT_EQ(app.answers, std::vector<std::string>{"second: failed a file dialog is already open"});
  ASSERT_TRUE(rt->window.open_dialog);
  // The id is copied now because the answer below empties `open_dialog`, and the late second
  // answer still has to name the same request.
  const std::uint64_t first = rt->window.open_dialog->id;

  queue_file_dialog_answer(rt->window, rt->input, first, std::filesystem::path("/media/clips"));
  EXPECT_FALSE(rt->window.open_dialog) << "the worker's answer frees the slot";
  rt->run_frame(hooks, 0.0, 0.0);
  // The slot is already free and "first" already answered, so this repeat must find no callback to
  // run; the list keeps its two entries.
  queue_file_dialog_answer(rt->window, rt->input, first, FileDialogCancelled{});
  rt->run_frame(hooks, 0.0, 0.0);
  EXPECT_EQ(app.answers, (std::vector<std::string>{"second: failed a file dialog is already open",
                                                   "first: path /media/clips"}));
  EXPECT_TRUE(rt->window.pending_dialogs.empty());
}

// The window's dialog worker takes the request once; a hidden window fails
// it; the window going away cancels the one shown and delivers every answer
// still queued, each callback once.
TEST(FileDialogAnswer, TakenOnceFailedOrCancelledWhenTheWindowGoes) {
  App app;
  auto rt = test::make_runtime();
  auto hooks = testing::ScriptedHooks::of(app);
  HandlerCx cx;
  ask(cx, "first");
  ask(cx, "second");
  test::apply_requests(*rt, cx);
  EXPECT_TRUE(take_file_dialog_request(rt->window));
  EXPECT_FALSE(take_file_dialog_request(rt->window)) << "the worker takes it once";
  fail_file_dialog_request(rt->window, rt->input,
                           "cannot open a file dialog while the window is hidden");
  // Taking the request made the dialog the worker's, so the failure call leaves it open, and
  // "first" later ends as cancelled instead of failed.
  EXPECT_TRUE(rt->window.open_dialog) << "a dialog the worker shows is not failed";
  drain_file_dialog_requests(dialog_records(*rt), hooks);
  EXPECT_EQ(app.answers, (std::vector<std::string>{"second: failed a file dialog is already open",
                                                   "first: cancelled"}));
  EXPECT_FALSE(rt->window.open_dialog);
  EXPECT_TRUE(rt->window.pending_dialogs.empty());

  HandlerCx again;
  ask(again, "third");
  test::apply_requests(*rt, again);
  // Nobody has taken "third", so this time the same call does fail it, and the reason text reaches
  // the callback unchanged on the next frame.
  fail_file_dialog_request(rt->window, rt->input,
                           "cannot open a file dialog while the window is hidden");
  rt->run_frame(hooks, 0.0, 0.0);
  EXPECT_EQ(app.answers.back(),
            "third: failed cannot open a file dialog while the window is hidden");
}

}  // namespace
}  // namespace tarn
