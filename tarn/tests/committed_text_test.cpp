// What the committed tree answers about its text once a real frame laid it
// out: selection rectangles and selectable text.
#include <gtest/gtest.h>

#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"

namespace tarn {
namespace {

struct NoState {};

TEST(CommittedText, SelectionRectanglesAnswerForALaidOutText) {
  // Declared before the hooks and the run, so it is destroyed after both.
  NoState state;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  hooks.on_view = [] { return El{}.column().child(el::text("Hello world").key("words")); };
  testing::SceneRun run(hooks, testing::SceneSize{.width = 300, .height = 100});
  const Runtime& rt = run.runtime();
  // The query takes a node's index and not its key, so the index is found by a scan; reaching the
  // end means the text has no node.
  std::uint32_t words = 0;
  while (words < rt.tree.nodes.size() && rt.tree.nodes[words].key != "words")
    ++words;
  ASSERT_LT(words, rt.tree.nodes.size());
  std::vector<Rect> rects;
  // Bytes 0 to 5 cover "Hello", which fits on one line in a window 300 wide and so gives one
  // rectangle.
  node_selection_rects(layout_read_records(rt), words, 0, 5, rects);
  ASSERT_EQ(rects.size(), 1u) << "\"Hello\" on one line";
  EXPECT_GT(rects[0].width, 0.0f);
  EXPECT_GT(rects[0].height, 0.0f);
  const RetainedNode& node = rt.tree.nodes[words];
  // laid_rect holds edges here: entry 0 is the left one and entry 2 the right one, not a width.
  EXPECT_GE(rects[0].x, node.laid_rect[0]);
  EXPECT_LE(rects[0].x + rects[0].width, node.laid_rect[2]);
}

}  // namespace
}  // namespace tarn
