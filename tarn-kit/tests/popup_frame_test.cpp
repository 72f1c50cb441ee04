// Kit pop-ups and scroll bars through whole frames of a runtime: the
// commit places anchored pop-ups, and live cells move what they bind.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-kit/menu.h"
#include "tarn-kit/scroll_bar.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/focus/focus_command.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "testing/font_folder.h"

namespace tarn::kit {
namespace {

// Menus shape their labels: the runtime finds the test's own fonts.
std::unique_ptr<Runtime> runtime_of(float width, float height) {
  ::testing::use_private_font_folder();
  return std::make_unique<Runtime>(width, height, 1.0f, 0, TextContext::empty());
}

// Couples a runtime with scripted hooks that return the given view. The views below capture locals
// by reference, so those locals are declared before the window and outlive it.
struct Window {
  Window(float width, float height, std::function<El()> view)
      : rt(runtime_of(width, height)), hooks(StatesView{}) {
    hooks.on_view = std::move(view);
  }

  // Marks the commit dirty so that this step rebuilds the view. With false the step runs without
  // that request, which lets a test show that a change reaches the screen by itself.
  void frame(bool rebuild = true) {
    if (rebuild) rt->commit.dirty = 1;
    rt->frame_step(hooks, 1.0 / 60.0, 0.0, 0.0);
  }

  // Compares the element's own key, not its path, and returns the first match or null. The pointer
  // leads into the runtime's node list, so take what you need from it before the next frame or
  // look it up again.
  [[nodiscard]] const RetainedNode* node(std::string_view key) const {
    for (const RetainedNode& n : rt->tree.nodes)
      if (n.key == key) return &n;
    return nullptr;
  }

  std::unique_ptr<Runtime> rt;
  testing::ScriptedHooks hooks;
};

// The trigger is 30 points wide at x 300 and so ends at 330. An end-aligned menu 160 wide then
// starts at 170, which leaves room at both sides of a 400-point window.
El menu_view(const KitTheme& theme, float trigger_y) {
  MenuSpec spec("menu-3");
  spec.trigger = El{}.key("options").width(Dimension::points(30)).height(Dimension::points(30));
  spec.open = true;
  spec.placement = Placement::below_end;
  spec = std::move(spec).item(MenuItem("Delete"));
  std::vector<El> overlays;
  // Needs its own statement ahead of kit_root: menu_button fills overlays, and the next line moves
  // them away.
  El trigger = menu_button(std::move(spec), theme, overlays).absolute_at(300, trigger_y);
  return kit_root(El{}.key("content").child(std::move(trigger)), std::move(overlays));
}

TEST(MenuFrame, OpensBelowItsTriggerEndAlignedAndFlipsAboveNearTheBottom) {
  const KitTheme theme = kit_theme(false);
  struct Case {
    const char* what;
    float trigger_y;
    bool above;
  };
  // At y 20 the trigger ends at 50 and the menu starts at 56. At y 260 it ends at 290, so a menu
  // below would start at 296 with 4 points left in the 300-point window; it goes above instead and
  // ends at 254.
  for (const Case& c : {Case{"room below", 20, false}, Case{"near the bottom edge", 260, true}}) {
    Window w(400, 300, [&] { return menu_view(theme, c.trigger_y); });
    w.frame();
    const RetainedNode* trigger = w.node("menu-3-trigger");
    const RetainedNode* menu = w.node("menu-3-menu");
    ASSERT_NE(trigger, nullptr) << c.what;
    ASSERT_NE(menu, nullptr) << c.what;
    // laid_rect holds edges, not sizes: left, top, right, bottom. The width is therefore m[2] -
    // m[0].
    const auto& t = trigger->laid_rect;
    const auto& m = menu->laid_rect;
    EXPECT_GE(m[2] - m[0], 160.0f) << c.what;
    EXPECT_FLOAT_EQ(m[2], t[2]) << c.what << ": end-aligned";
    if (c.above) {
      EXPECT_FLOAT_EQ(m[3], t[1] - 6.0f) << c.what;
    } else {
      EXPECT_FLOAT_EQ(m[1], t[3] + 6.0f) << c.what;
    }
  }
}

// The pointer resting on a kit menu's item focuses it with its ring, as
// the keyboard would; moving off the items takes the ring away again.
TEST(MenuFrame, TheItemUnderThePointerTakesFocus) {
  const KitTheme theme = kit_theme(false);
  Window w(400, 300, [&] {
    MenuSpec spec("menu-3");
    spec.trigger = El{}.key("options").width(Dimension::points(30)).height(Dimension::points(30));
    spec.open = true;
    spec.placement = Placement::below_end;
    spec = std::move(spec).item(MenuItem("Copy")).item(MenuItem("Delete"));
    std::vector<El> overlays;
    El trigger = menu_button(std::move(spec), theme, overlays).absolute_at(300, 20);
    return kit_root(El{}.key("content").child(std::move(trigger)), std::move(overlays));
  });
  w.frame();
  w.frame();
  const RetainedNode* second = w.node("menu-3-item1");
  ASSERT_NE(second, nullptr);
  // Copied into a string because the path is compared after further frames, when the node may have
  // changed.
  const std::string path(second->path);
  const auto& r = second->laid_rect;
  host_pointer_move(*w.rt, Point{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2}, 0.0, &w.hooks);
  w.frame(false);
  // A reference into the runtime's state, so the checks after the second move read the updated
  // record.
  const FocusRecord& focus = w.rt->focus_state.focus;
  EXPECT_EQ(focus.focused_key, path);
  EXPECT_TRUE(focus_shown(focus));
  // A point far to the left of the menu, which hangs from a trigger at x 300.
  host_pointer_move(*w.rt, Point{10, 280}, 0.0, &w.hooks);
  w.frame(false);
  EXPECT_EQ(focus.focused_key, path) << "focus stays on the item";
  EXPECT_FALSE(focus_shown(focus));
}

TEST(ScrollAreaFrame, ABoundThumbMovesWhenOnlyItsCellChanges) {
  const KitTheme theme = kit_theme(false);
  Window w(300, 200, [&] {
    // 900 points of rows in a 200-point window overflow, so the area has something to scroll.
    El rows = El{}.key("rows").column().height(Dimension::points(900));
    return kit_root(El{}.key("content").child(scroll_area(theme, "list", std::move(rows))), {});
  });
  w.frame();
  w.frame();
  const RetainedNode* thumb = w.node("thumb");
  ASSERT_NE(thumb, nullptr);
  const int views = w.hooks.view_calls;
  const LiveBinding& frame = (*thumb->semantics)->live_bindings[0];
  ASSERT_EQ(frame.kind, LiveBinding::kFrame);
  // Writes straight into the cell bound to the thumb's frame, with no view involved. A true result
  // is required before the frame runs.
  ASSERT_TRUE(frame.cell.snap(Rect{0, 0, 6, 77}));
  w.frame(false);
  EXPECT_EQ(w.hooks.view_calls, views) << "no rebuild";
  // Reads the rectangle from the motion scene, since the new height arrives through the binding
  // and not through a rebuilt view.
  const std::optional<Rect> drawn =
      w.rt->motion.scene.frame_rect(w.node("thumb")->node_id, prop::kFrame);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->height, 77.0f);
}

}  // namespace
}  // namespace tarn::kit
