#include "tarn/runtime/handler_cx.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(HandlerCx, MergeKeyedStateOrsBitsPerKey) {
  HandlerCx cx;
  cx.merge_keyed_state("a", 1);
  cx.merge_keyed_state("a", 2);
  cx.merge_keyed_state("ab", 4);
  cx.merge_keyed_state("abc", 8);
  cx.merge_keyed_state("b", 1);
  ASSERT_EQ(cx.keyed_states.size(), 4u);
  EXPECT_EQ(cx.keyed_states[0].key, "a");
  EXPECT_EQ(cx.keyed_states[0].bits, 3);
  EXPECT_EQ(cx.keyed_states[1].key, "ab");
  EXPECT_EQ(cx.keyed_states[2].key, "abc");
  EXPECT_EQ(cx.keyed_states[3].key, "b");
}

TEST(HandlerCx, ScrollAndRevealPushes) {
  HandlerCx cx;
  cx.push_reveal("row-3");
  cx.push_scroll_value("list", 0xFFFFFFFFu);
  cx.push_scroll_to("list", 1.0f, 2.0f);
  cx.push_keyed_request("", 0.0f, 120.0f);

  ASSERT_EQ(cx.reveal_requests.size(), 1u);
  EXPECT_EQ(cx.reveal_requests[0].key, "row-3");
  EXPECT_FALSE(cx.reveal_requests[0].second);
  EXPECT_EQ(cx.scroll_value_requests[0].value, 0xFFFFFFFFull);

  ASSERT_EQ(cx.scroll_to_requests.size(), 2u);
  const ScrollRequest& plain = cx.scroll_to_requests[0];
  EXPECT_EQ(plain.x, 1.0f);
  EXPECT_EQ(plain.y, 2.0f);
  EXPECT_FALSE(plain.response);
  const ScrollRequest& animated = cx.scroll_to_requests[1];
  EXPECT_EQ(animated.key, "");
  EXPECT_EQ(animated.x, 0.0f);
  EXPECT_EQ(animated.y, 120.0f);
  EXPECT_EQ(animated.response, 0.32f);
  EXPECT_EQ(animated.word, 0u);
}

struct App {
  std::string chosen;
};

TEST(HandlerCx, FileDialogsQueueInOrderWithTheirCompletion) {
  HandlerCx cx;
  auto done = typed_handler_or_skip<void(FileDialogResult)>([](App& app, FileDialogResult r) {
    if (auto* p = std::get_if<std::filesystem::path>(&r)) app.chosen = p->string();
  });
  cx.push_boxed_request(HandlerCx::kFolderDialog,
                        FileDialogRequest{"Choose a folder", {}, "/tmp", std::nullopt},
                        std::move(done));
  cx.push_boxed_request(0, FileDialogRequest{"Second", {}, {}, std::nullopt}, nullptr);
  ASSERT_EQ(cx.file_dialogs.size(), 2u);
  const QueuedFileDialog& first = *cx.file_dialogs[0];
  EXPECT_FALSE(first.borrowed);
  EXPECT_EQ(first.kind, 2);
  ASSERT_TRUE(first.request);
  EXPECT_EQ(first.request->title, "Choose a folder");
  EXPECT_EQ(first.request->start_dir, "/tmp");
  EXPECT_EQ(cx.file_dialogs[1]->request->title, "Second");

  App app;
  first.on_done(StatesView::of(app), std::filesystem::path("/home/x"));
  EXPECT_EQ(app.chosen, "/home/x");
}

}  // namespace
}  // namespace tarn
