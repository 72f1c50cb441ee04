// Anchored overlays in real frames: paint places an element beside its
// anchor as the frame draws it, keeps it where its anchor last was, and
// never draws one whose anchor it has not found.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tarn-core/color.h"
#include "tarn-core/image.h"
#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"

namespace tarn {
namespace {

struct NoState {};

constexpr const char* kBackground = "#202830";
constexpr const char* kButton = "#2d6cdf";
constexpr const char* kTip = "#e0a030";

Color hex(std::string_view code) {
  return parse_hex_color(code).value();
}

El sized(std::string key, float w, float h, const char* colour) {
  return El{}
      .key(std::move(key))
      .width(Dimension::points(w))
      .height(Dimension::points(h))
      .flex_shrink(0.0f)
      .background(hex(colour));
}

// A 100 by 24 tip anchored 4 points below the element keyed `anchor`.
El tip(std::string anchor) {
  return sized("tip", 100, 24, kTip)
      .anchor_to(AnchorSpec{.key = std::move(anchor), .side = AnchorSide::Bottom, .gap = 4});
}

// A 300 by 240 window: a 120 by 32 button with its top at `button_top`,
// when there is one, and the tip anchored to it.
El window(std::optional<float> button_top) {
  El root = El{}.width(Dimension::points(300))
                .height(Dimension::points(240))
                .background(hex(kBackground));
  if (button_top)
    root = std::move(root).child(sized("button", 120, 32, kButton).absolute_at(40, *button_top));
  return std::move(root).child(tip("button"));
}

std::string pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * image.width + x) * 4;
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", image.pixels[i], image.pixels[i + 1],
                image.pixels[i + 2]);
  return out;
}

// One runtime whose view the test changes between frames.
struct Frames {
  explicit Frames(std::function<El()> v)
      : view(std::move(v)), hooks(testing::ScriptedHooks::of(state)) {
    hooks.on_view = [this] { return view(); };
    run.emplace(hooks, testing::SceneSize{.width = 300, .height = 240});
  }
  Runtime& rt() { return run->runtime(); }
  std::optional<std::uint32_t> index_of(std::string_view key) {
    for (std::uint32_t i = 0; i < rt().tree.nodes.size(); ++i)
      if (rt().tree.nodes[i].key == key) return i;
    return std::nullopt;
  }
  // Where the last paint drew the element; nothing when it drew none of it.
  std::optional<Rect> painted(std::string_view key) {
    const std::optional<std::uint32_t> i = index_of(key);
    if (!i || *i >= rt().paint.painted.size()) return std::nullopt;
    const Rect& r = rt().paint.painted[*i].rect;
    if (r.width <= 0.0f && r.height <= 0.0f) return std::nullopt;
    return r;
  }
  // A new view, committed, and its motion played out.
  void rebuild(std::function<El()> v) {
    view = std::move(v);
    rt().commit.dirty = 1;
    run->frame(0.0);
    run->settle();
  }

  NoState state;
  std::function<El()> view;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
};

TEST(AnchoredOverlayPictures, ATipBelowItsButtonFlipsAboveNearTheBottom) {
  struct Case {
    const char* name;
    float button_top;
    float tip_top;
  };
  const Case cases[] = {
      {"anchored-tip-below", 20, 20 + 32 + 4},
      // Below would end at 250, past 240 - 8: above has room.
      {"anchored-tip-flipped-above", 190, 190 - 4 - 24},
  };
  for (const Case& c : cases) {
    Frames f([&] { return window(c.button_top); });
    const std::optional<Rect> at = f.painted("tip");
    ASSERT_TRUE(at) << c.name;
    EXPECT_EQ(at->x, 40.0f) << c.name;
    EXPECT_EQ(at->y, c.tip_top) << c.name;
    const RgbaImage picture = f.run->picture();
    EXPECT_EQ(pixel_at(picture, 60, static_cast<std::uint32_t>(c.tip_top) + 12), kTip) << c.name;
    EXPECT_EQ(pixel_at(picture, 60, static_cast<std::uint32_t>(c.button_top) + 16), kButton)
        << c.name;
    testing::expect_matches_reference(picture, c.name);
  }
}

TEST(AnchoredOverlay, AMissingAnchorDrawsNothingAndWarnsOnceUntilItsAnchorComes) {
  ::testing::internal::CaptureStderr();
  Frames f([] { return window(std::nullopt); });
  f.rebuild([] { return window(std::nullopt); });
  const std::string warned = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(f.painted("tip")) << "never drawn at the window's origin";
  EXPECT_EQ(pixel_at(f.run->picture(), 10, 10), kBackground);
  const std::string line = "tarn: anchored overlay \"" +
                           std::string(f.rt().tree.nodes[*f.index_of("tip")].path) +
                           "\" could not resolve anchor \"button\"; suppressed (never drawn at "
                           "origin)\n";
  EXPECT_EQ(warned, line) << "one line over two frames";

  f.rebuild([] { return window(60); });
  ASSERT_TRUE(f.painted("tip"));
  EXPECT_EQ(f.painted("tip")->y, 60.0f + 32 + 4);
}

// A list of 20-point rows scrolled under a tip anchored to row 5: paint
// moves the tip with the row as the list scrolls, without a new layout.
El list_with_tip() {
  El list = El{}.key("list")
                .column()
                .height(Dimension::points(200))
                .flex_shrink(0.0f)
                .scroll_vertical()
                .clip();
  for (int i = 0; i < 30; ++i)
    list = std::move(list).child(
        sized("row-" + std::to_string(i), 200, 20, i == 5 ? kButton : kBackground));
  return El{}
      .column()
      .width(Dimension::points(300))
      .height(Dimension::points(240))
      .child(std::move(list))
      .child(tip("row-5"));
}

TEST(AnchoredOverlay, TheTipFollowsItsAnchorAsItsListScrolls) {
  Frames f(list_with_tip);
  ASSERT_TRUE(f.painted("tip"));
  EXPECT_EQ(f.painted("tip")->y, 100.0f + 20 + 4) << "row 5 at 100 to 120";
  const std::uint32_t list = *f.index_of("list");
  const std::uint64_t commits = f.rt().commit.count;
  f.rt().scroll.states.find(f.rt().tree.nodes[list].node_id)->y = 60.0;
  f.run->frame(0.0);
  EXPECT_EQ(f.rt().commit.count, commits) << "no new commit";
  ASSERT_TRUE(f.painted("row-5"));
  EXPECT_EQ(f.painted("row-5")->y, 40.0f);
  ASSERT_TRUE(f.painted("tip"));
  EXPECT_EQ(f.painted("tip")->y, 40.0f + 20 + 4);
}

}  // namespace
}  // namespace tarn
