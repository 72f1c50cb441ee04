/*
 * Checks the caption the window draws for itself, from single buttons up to whole pictures. The
 * CaptionButton tests hand a made-up CaptionState to the functions for glyph, colours, labels and
 * row, and run the press handlers directly. The CaptionMetrics tests look at the runtime's side:
 * syncing the metrics sets the trailing inset and the caption state, the commit after it shows or
 * drops the row, and hover and press paths are turned back into a button state. The last test
 * renders complete scenes and compares them with reference pictures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tarn/runtime/commit/caption_button.h"
#include "tarn/runtime/frame/caption_sync.h"
#include "tarn/runtime/runtime.h"
#include "tarn/states/handler_cx.h"
#include "tarn/testing/render_scene.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

constexpr Color kGlyph{0.0f, 0.0f, 0.0f, 1.0f};

CaptionState caption(CaptionPointer kind, CaptionButton button, bool maximised = false) {
  CaptionState state;
  // 0 is also what sync_caption_metrics leaves in a window that has a caption; without one it
  // leaves 2.
  state.direction = 0;
  state.height = 32.0f;
  state.buttons = {kind, button};
  state.maximised = maximised;
  return state;
}

// A window scale with the glyph's box side and stroke expected at it, both in whole window pixels.
struct GlyphCase {
  float scale;
  float side;
  float stroke;
};

// The glyph box is 10 window pixels to the nearest whole one, its stroke
// one at least, and it sits centred in the 46-pixel button.
TEST(CaptionButton, TheGlyphIsTenPixelsWholeAndCentred) {
  // Halves round up: at 1.25 the side is 12.5 and becomes 13, and at 1.5 the stroke becomes 2.
  const std::vector<GlyphCase> cases = {{1.0f, 10, 1}, {1.25f, 13, 1}, {1.5f, 15, 2}, {2.0f, 20, 2}};
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.scale);
    const float width = caption_button_width(c.scale);
    const CaptionGlyph g = caption_glyph(width, 32.0f, c.scale, c.scale);
    EXPECT_EQ(g.side, c.side);
    EXPECT_EQ(g.stroke, c.stroke);
    // The button is rounded to whole pixels before the glyph is centred, and an odd pixel left
    // over goes to the right or the bottom. At 1.25 the button is 58 by 40 pixels and the glyph
    // 13, so left is 22.5 cut to 22 and top 13.5 cut to 13.
    EXPECT_EQ(g.left, std::floor((std::round(46.0f * c.scale) - c.side) / 2.0f));
    EXPECT_EQ(g.top, std::floor((std::round(32.0f * c.scale) - c.side) / 2.0f));
  }
}

// The state says which button the pointer is on, while `button` is the one whose colours are asked
// for. The two differ in the rows where another button has to stay plain.
struct ColorCase {
  const char* name;
  CaptionState state;
  CaptionButton button;
  Color glyph;
  float background_alpha;
};

TEST(CaptionButton, ColoursFollowHoverPressAndAvailability) {
  constexpr Color kRed{0.8075f, 0.0058f, 0.0169f, 1.0f};
  // The pointer is on the maximise button although its box is off, so this case shows that a
  // disabled button ignores hover: it gets a fainter glyph and no fill.
  CaptionState no_maximise = caption(CaptionPointer::Hovered, CaptionButton::Maximise);
  no_maximise.maximise_box = false;
  const std::vector<ColorCase> cases = {
      {"idle", caption(CaptionPointer::None, CaptionButton::Close), CaptionButton::Minimise, kGlyph,
       0.0f},
      {"hovered", caption(CaptionPointer::Hovered, CaptionButton::Minimise),
       CaptionButton::Minimise, kGlyph, 26.0f / 255.0f},
      {"pressed", caption(CaptionPointer::Pressed, CaptionButton::Maximise),
       CaptionButton::Maximise, kGlyph, 0.2f},
      {"hover on another button", caption(CaptionPointer::Hovered, CaptionButton::Close),
       CaptionButton::Minimise, kGlyph, 0.0f},
      {"pressed away", caption(CaptionPointer::PressedAway, CaptionButton::Close),
       CaptionButton::Close, kGlyph, 0.0f},
      {"disabled", no_maximise, CaptionButton::Maximise, {0.0f, 0.0f, 0.0f, 92.0f / 255.0f},
       0.0f},
      {"close hovered", caption(CaptionPointer::Hovered, CaptionButton::Close),
       CaptionButton::Close, kWhite, 1.0f},
      {"close pressed", caption(CaptionPointer::Pressed, CaptionButton::Close),
       CaptionButton::Close, kWhite, 152.0f / 255.0f},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CaptionColors colors = caption_button_colors(c.state, c.button, kGlyph);
    EXPECT_EQ(colors.glyph, c.glyph);
    EXPECT_FLOAT_EQ(colors.background.a, c.background_alpha);
    // The fill's colour matters only where the fill is visible; at alpha 0 it does not show.
    if (c.button == CaptionButton::Close && c.background_alpha > 0.0f) {
      EXPECT_EQ(colors.background.r, kRed.r);
    }
  }
}

// Calls the button's press handler without a runtime and returns the context it filled in. The
// button must have an on_press, since both handler levels are dereferenced unchecked. The int
// merely fills the place of the application's state.
HandlerCx press(const El& button) {
  HandlerCx cx;
  int app = 0;
  (**(*button.handlers)->on_press)(StatesView::of(app), cx);
  return cx;
}

// Keys and labels name the buttons for input and accessibility; presses ask
// the window for its three actions, and a disabled button takes none.
TEST(CaptionButton, ButtonsAreKeyedLabelledAndAskTheWindow) {
  const CaptionState idle = caption(CaptionPointer::None, CaptionButton::Minimise);
  const El minimise = caption_button(idle, CaptionButton::Minimise, kGlyph, 46, 32, 1, 1);
  const El maximise = caption_button(idle, CaptionButton::Maximise, kGlyph, 46, 32, 1, 1);
  const El close = caption_button(idle, CaptionButton::Close, kGlyph, 46, 32, 1, 1);
  EXPECT_EQ(minimise.key_text, "tarn-caption-minimize");
  EXPECT_EQ(maximise.key_text, "tarn-caption-maximize");
  EXPECT_EQ(close.key_text, "tarn-caption-close");
  EXPECT_EQ(caption_button_label(CaptionButton::Maximise, false), "Maximize");
  EXPECT_EQ(caption_button_label(CaptionButton::Maximise, true), "Restore");
  EXPECT_EQ(caption_button_label(CaptionButton::Minimise, true), "Minimize");
  EXPECT_EQ(caption_button_label(CaptionButton::Close, false), "Close");

  // A minimise press leaves a value in optional_request that grows from press to press, so two
  // presses in a row can be told apart.
  const HandlerCx first = press(minimise);
  const HandlerCx second = press(minimise);
  ASSERT_TRUE(first.optional_request && second.optional_request);
  EXPECT_LT(*first.optional_request, *second.optional_request);
  EXPECT_TRUE(press(maximise).toggle_maximize);
  EXPECT_EQ(press(close).exit_request, ExitRequest::CloseWindow);

  CaptionState boxless = idle;
  boxless.maximise_box = false;
  const El disabled = caption_button(boxless, CaptionButton::Maximise, kGlyph, 46, 32, 1, 1);
  // A button without handlers and one whose handlers lack on_press both count as taking no press,
  // so this is tested here and not through press().
  EXPECT_FALSE(disabled.handlers && (*disabled.handlers)->on_press);
}

// Close comes last in the full row and is the one button left when both boxes are off.
TEST(CaptionButton, TheRowHoldsThreeButtonsOrCloseAlone) {
  const CaptionState idle = caption(CaptionPointer::None, CaptionButton::Minimise);
  const El row = caption_row(idle, kGlyph, 1.5f);
  EXPECT_EQ(row.key_text, "tarn-caption");
  ASSERT_EQ(row.children_list.size(), 3u);
  EXPECT_EQ(row.children_list[2].key_text, "tarn-caption-close");
  CaptionState boxless = idle;
  boxless.minimise_box = false;
  boxless.maximise_box = false;
  const El alone = caption_row(boxless, kGlyph, 1.0f);
  ASSERT_EQ(alone.children_list.size(), 1u);
  EXPECT_EQ(alone.children_list[0].key_text, "tarn-caption-close");
}

// No caption_height means that the window has no caption of its own. `trailing` is the expected
// inset in points, not window pixels.
struct MetricsCase {
  const char* name;
  std::optional<float> caption_height;
  NativeCaption native;
  float scale;
  float trailing;
};

// The caption buttons' room is the runtime's trailing inset: whole window
// pixels at each scale, one button without boxes, none without a caption.
TEST(CaptionMetrics, TheButtonsRoomIsTheTrailingInset) {
  // Each button is rounded to whole pixels before the sum goes back to points. At 1.25 a button is
  // 57.5 pixels, rounded to 58; three make 174 pixels, which is 139.2 points. At 1.5 a button is
  // exactly 69 pixels, so the room stays 138.
  const std::vector<MetricsCase> cases = {
      {"three at 1", 32.0f, {}, 1.0f, 138.0f},
      {"three at 1.5", 32.0f, {}, 1.5f, 138.0f},
      {"three at 1.25", 32.0f, {}, 1.25f, 139.2f},
      {"close alone", 32.0f, {false, false, false}, 1.0f, 46.0f},
      {"full screen", 32.0f, {.full_caption = false}, 1.0f, 0.0f},
      {"no caption of its own", std::nullopt, {}, 1.0f, 0.0f},
  };
  for (const MetricsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Runtime> rt = test::make_runtime(800, 600, c.scale);
    rt->commit.dirty = 0;
    // The result says whether anything changed. A fresh runtime already matches a window without a
    // caption, so that case reports false on its first call.
    EXPECT_EQ(sync_caption_metrics(*rt, c.caption_height, c.native), c.caption_height.has_value());
    EXPECT_NEAR(rt->window.caption_insets.trailing, c.trailing, 1e-4);
    // Full screen takes the buttons' room away but keeps direction 0, unlike a window without a
    // caption.
    EXPECT_EQ(rt->window.caption_state.direction, c.caption_height ? 0 : 2);
    // Cleared again so that the check below sees only what the second call marks dirty.
    rt->commit.dirty = 0;
    EXPECT_FALSE(sync_caption_metrics(*rt, c.caption_height, c.native)) << "a second call";
    EXPECT_EQ(rt->commit.dirty, 0);
  }
}

// A full-screen window draws no caption row over its content, and a press
// at its top edge does not move it; leaving full screen brings both back.
TEST(CaptionMetrics, AFullScreenWindowHasNoCaptionRow) {
  std::unique_ptr<Runtime> rt = test::make_runtime(800, 600);
  test::FnView view([] { return El{}.key("content").height(Dimension::points(600)); });
  const auto has_caption_row = [&] {
    // A node may be in the list and yet be detached, so the key alone does not prove that the row
    // is shown.
    return std::ranges::any_of(rt->tree.nodes, [](const RetainedNode& n) {
      return n.key == "tarn-caption" && !n.detached;
    });
  };
  // One runtime goes through all three passes, so the last one tests the way back from full screen
  // and not a fresh start.
  for (const bool full_screen : {false, true, false}) {
    SCOPED_TRACE(full_screen);
    (void)sync_caption_metrics(*rt, 32.0f, {.full_caption = !full_screen});
    // The commit follows the sync because it is what brings the tree in line with the new metrics.
    test::commit(*rt, view);
    EXPECT_EQ(has_caption_row(), !full_screen);
    // The point lies inside the 32-point caption and well left of the buttons, which begin at 800
    // - 138 = 662.
    EXPECT_EQ(press_moves_window(*rt, {100.0f, 10.0f}), !full_screen);
  }
}

// Without a frame of its own the caption's button state is the runtime's
// hover and press on the caption buttons.
TEST(CaptionMetrics, TheButtonStateFollowsTheRuntimesHoverAndPress) {
  PointerState pointer;
  EXPECT_EQ(caption_pointer_state(pointer).kind, CaptionPointer::None);
  pointer.hovered_path = "#0/tarn-caption/tarn-caption-close";
  EXPECT_EQ(caption_pointer_state(pointer),
            (CaptionButtonState{CaptionPointer::Hovered, CaptionButton::Close}));
  // This path ends in the close button's key, but its last segment is a longer name. Only a whole
  // segment may match.
  pointer.hovered_path = "#0/content/not-tarn-caption-close";
  EXPECT_EQ(caption_pointer_state(pointer).kind, CaptionPointer::None);
  PressRecord held;
  held.path = "#0/tarn-caption/tarn-caption-maximize";
  // The hovered path still points into the content, so the pressed button is taken from the press
  // record alone.
  pointer.press = held;
  EXPECT_EQ(caption_pointer_state(pointer),
            (CaptionButtonState{CaptionPointer::Pressed, CaptionButton::Maximise}));
  held.tracking = PressTracking::Outside;
  // The pointer state holds its own copy of the record, so the changed tracking has to be assigned
  // again.
  pointer.press = held;
  EXPECT_EQ(caption_pointer_state(pointer),
            (CaptionButtonState{CaptionPointer::PressedAway, CaptionButton::Maximise}));
}

// `name` also picks the reference picture, and `hovered` lists the keys of the elements under the
// pointer.
struct PictureCase {
  const char* name;
  std::vector<std::string> hovered;
  bool maximised;
};

// A 200 × 40 point window at 1.5 that draws its 32-point caption over a
// dark view: the three glyphs, the close button's red under the pointer,
// and the restore glyph of a maximised window.
TEST(CaptionPictures, IdleCloseHoveredAndMaximised) {
  const std::vector<PictureCase> cases = {
      {"caption-idle", {}, false},
      {"caption-close-hovered", {"tarn-caption-close"}, false},
      {"caption-maximised", {}, true},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The view is 8 points taller than the caption, so a strip of it shows below the buttons as
    // well as behind them.
    const El view = El{}
                        .width(Dimension::points(200))
                        .height(Dimension::points(40))
                        .background(Color{0.02f, 0.02f, 0.03f, 1.0f});
    testing::SceneSize size{200, 40, 1.5f, testing::SceneTheme::Dark};
    size.caption_height = 32.0f;
    size.hovered = c.hovered;
    size.maximised = c.maximised;
    // The close button's fill fades in under the pointer.
    size.clock = 1.0;
    testing::expect_matches_reference(testing::render_scene(view, size), c.name);
  }
}

}  // namespace
}  // namespace tarn
