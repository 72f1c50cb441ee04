/*
 * Checks mouse cursors in three layers: turning a picture into pixels and caching it, sending the
 * window system only the calls it needs, and choosing a cursor from the element under the pointer.
 * The first two layers talk to a recording sink instead of a real window system, so a test
 * compares lists of calls. Pictures take two steps there: apply_os_cursor takes the request, and
 * build_pending_cursors builds what is not cached yet. The choice tests use a small runtime tree
 * with painted hit areas and need no sink.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tarn-image/png/png.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/cursor.h"
#include "tarn/runtime/input/cursor_apply.h"
#include "tarn/runtime/input/cursor_cache.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::handlers_of;
using test::make_runtime;
using test::paint_hit;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Makes a real PNG, so the decoder runs as well. The pixels start as zeros and only alpha is
// filled in, which gives opaque black; `hot` is used for both axes.
CursorImage png_image(std::uint32_t width, std::uint32_t height, float hot = 0.0f) {
  RgbaImage image{width, height, false, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::size_t i = 3; i < image.pixels.size(); i += 4)
    image.pixels[i] = 255;
  const std::vector<std::uint8_t> png = write_png(image).value();
  return CursorImage{base::Rc<std::string>::make(png.begin(), png.end()), hot, hot, 0};
}

// The text is 13 bytes long, the number that the expected error line quotes.
CursorImage undecodable() {
  return CursorImage{base::Rc<std::string>::make("not a picture"), 0, 0, 0};
}

// Keeps the pixels it was built from, so that showing it can log the size.
struct FakeCursor : BuiltCursor {
  explicit FakeCursor(CursorPixels p) : pixels(std::move(p)) {}
  CursorPixels pixels;
};

// Writes down what the window system was asked, one line a call.
class RecordingSink final : public CursorSink {
 public:
  // Logs the enumerator's number, so the expected texts depend on the order of CursorKind: 0 is
  // the default arrow, 1 the pointer, 2 the text caret.
  void show_system(CursorKind kind) override {
    calls.push_back(fmt::format("system {}", static_cast<int>(kind)));
  }
  base::Result<SharedCursor> build(const CursorPixels& pixels) override {
    calls.push_back(fmt::format("build {}x{}", pixels.width, pixels.height));
    return std::make_shared<FakeCursor>(pixels);
  }
  void show_built(const SharedCursor& cursor) override {
    // The cast holds only for cursors that came out of this sink's build.
    const auto& c = static_cast<const FakeCursor&>(*cursor);
    calls.push_back(fmt::format("show {}x{}", c.pixels.width, c.pixels.height));
  }
  // Empties the log as it returns it, so each check sees just the calls made since the one before.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
};

TEST(CursorCache, PicturesAreScaledOrRefusedBeforeResampling) {
  struct Case {
    const char* name;
    CursorImage image;
    float scale;
    std::string answer;  // size and hot spot, or the reason
  };
  // A picture counts as two pixels per point, while its hot spot is in points. At scale 1.5, 64 px
  // becomes 64 × 1.5 / 2 = 48, and a hot spot of 7 becomes 10.5, cut to 10. The 8 px picture at
  // scale 1 is 4 px wide, so its hot spot of 50 is held at 3. The refused 256 px picture would be
  // 256 × 1000 / 2 = 128000 px wide.
  const std::vector<Case> cases = {
      {"64 px at 1.5 shows at 48", png_image(64, 64, 7), 1.5f, "48x48 at 10,10"},
      {"64 px at 2 is used unscaled", png_image(64, 64, 7), 2.0f, "64x64 at 14,14"},
      {"a scale of 0 counts as 2", png_image(64, 64, 7), 0.0f, "64x64 at 14,14"},
      {"a NaN scale counts as 2", png_image(64, 64, 7), kNaN, "64x64 at 14,14"},
      {"a hot spot past the picture takes its last pixel", png_image(8, 8, 50), 1.0f, "4x4 at 3,3"},
      {"a tiny picture is at least one pixel", png_image(1, 1), 0.5f, "1x1 at 0,0"},
      {"over 256 px is refused", png_image(300, 20), 2.0f, "300×20 px is over the 256 px limit"},
      {"a huge scale is refused before any resampling", png_image(256, 256), 1000.0f,
       "128000×128000 px is too big"},
  };
  for (const Case& c : cases) {
    // cursor_scale comes first and replaces 0 and NaN by 2, so those rows give the same answer as
    // a true scale of 2.
    const base::Result<CursorPixels> got = cursor_pixels(c.image, cursor_scale(c.scale));
    const std::string answer =
        got ? fmt::format("{}x{} at {},{}", got->width, got->height, got->hot_x, got->hot_y)
            : got.error();
    EXPECT_EQ(answer, c.answer) << c.name;
    if (got) {
      EXPECT_EQ(got->rgba.size(), std::size_t{got->width} * got->height * 4) << c.name;
    }
  }
}

TEST(CursorCache, ABadPictureShowsTheArrowWithOneLinePerScale) {
  CursorCache cache;
  RecordingSink sink;
  const CursorImage bad = undecodable();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(build_image_cursor(cache, bad, 1.0f, sink));
  // The repeat at scale 1.0 must add no line to stderr; the new scale below adds the second.
  EXPECT_FALSE(build_image_cursor(cache, bad, 1.0f, sink));
  EXPECT_FALSE(build_image_cursor(cache, bad, 2.0f, sink));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(sink.calls.empty()) << "the window system never sees it";
  const std::string line = "tarn: cursor image (13 bytes) shows the arrow instead: ";
  EXPECT_EQ(err.find(line), 0u) << err;
  EXPECT_EQ(std::ranges::count(err, '\n'), 2) << "once per scale: " << err;
}

TEST(CursorCache, KeepsTheNewestEntriesWithinItsLimits) {
  CursorCache cache;
  RecordingSink sink;
  // Three pictures more than the limit are added, each with a different side. Sides 1 to 3 must
  // therefore be gone and side 4 is the oldest one left, which is why 1 and 4 are looked up.
  for (std::uint32_t side = 1; side <= kCursorCacheEntries + 3; ++side)
    ASSERT_TRUE(build_image_cursor(cache, png_image(side, side), 2.0f, sink));
  EXPECT_EQ(cache.entries.size(), kCursorCacheEntries);
  EXPECT_TRUE(
      std::holds_alternative<CursorNotCached>(cursor_cache_lookup(cache, png_image(1, 1), 2.0f)));
  // png_image encodes a fresh buffer on each call, so a hit here means that entries are matched by
  // their content and not by the buffer's address.
  EXPECT_TRUE(
      std::holds_alternative<SharedCursor>(cursor_cache_lookup(cache, png_image(4, 4), 2.0f)));
  // 256 px at scale 9 takes 5.3 MB of pixels, at scale 8 4.2 MB: together
  // they pass the byte limit, so the older goes. Pixel art scales cheaply.
  CursorImage big = png_image(256, 256);
  // The side at scale 9 is 256 × 9 / 2 = 1152 px, and 1152 × 1152 × 4 gives 5,308,416 bytes. At
  // scale 8 it is 1024 px and 4,194,304 bytes.
  big.pixelated = 1;
  ASSERT_TRUE(build_image_cursor(cache, big, 9.0f, sink));
  ASSERT_TRUE(build_image_cursor(cache, big, 8.0f, sink));
  EXPECT_LE(cache.bytes, kCursorCacheBytes);
  EXPECT_TRUE(std::holds_alternative<CursorNotCached>(cursor_cache_lookup(cache, big, 9.0f)));
  EXPECT_TRUE(std::holds_alternative<SharedCursor>(cursor_cache_lookup(cache, big, 8.0f)))
      << "the newest stays";
}

TEST(CursorApply, CallsTheWindowSystemOnlyForChanges) {
  const CursorImage small = png_image(64, 64);
  const CursorImage other = png_image(32, 32);
  struct Step {
    const char* name;
    CursorRequest request;
    // Whether the pointer is in the window. Going out shows the arrow once, and further requests
    // made outside cause no call.
    bool inside;
    float scale;
    bool loop_waits;  // build_pending_cursors runs after the request
    std::vector<std::string> calls;
  };
  // The order matters, because each row starts from what the rows before it left shown and cached.
  // The unnamed row belongs to the one above it: the text cursor replaces the picture, then the
  // picture returns with a show and no build.
  const std::vector<Step> steps = {
      {"a named cursor is set at once", CursorKind::Pointer, true, 1.0f, false, {"system 1"}},
      {"the same again is skipped", CursorKind::Pointer, true, 1.0f, false, {}},
      {"a picture waits for the loop", small, true, 1.5f, true, {"build 48x48", "show 48x48"}},
      {"the same picture is skipped", small, true, 1.5f, true, {}},
      {"a new scale rebuilds it", small, true, 2.0f, true, {"build 64x64", "show 64x64"}},
      {"a built picture is shown from the cache",
       CursorKind::Text,
       true,
       2.0f,
       false,
       {"system 2"}},
      {"", small, true, 2.0f, false, {"show 64x64"}},
      {"leaving the window shows the arrow", small, false, 2.0f, false, {"system 0"}},
      {"outside, nothing more is set", CursorKind::Pointer, false, 2.0f, false, {}},
      {"back inside, a named cursor is set again",
       CursorKind::Pointer,
       true,
       1.0f,
       false,
       {"system 1"}},
      {"a system cursor is not set again for a new scale",
       CursorKind::Pointer,
       true,
       3.0f,
       false,
       {}},
      {"the hidden cursor is one clear pixel, made in the loop",
       CursorKind::Hidden,
       true,
       1.0f,
       true,
       {"build 1x1", "show 1x1"}},
      {"the plus is a picture", CursorKind::Plus, true, 2.0f, true, {"build 64x64", "show 64x64"}},
  };
  // Shared by all the steps; fresh objects per step would make the skipped and cached rows fail.
  WindowCursorState state;
  CursorCache cache;
  RecordingSink sink;
  for (const Step& s : steps) {
    apply_os_cursor(state, cache, sink, s.request, s.inside, s.scale);
    // Rows that leave this out prove that their calls come from apply_os_cursor alone.
    if (s.loop_waits) build_pending_cursors(state, cache, sink);
    EXPECT_EQ(sink.take(), s.calls) << s.name;
  }
}

TEST(CursorApply, TheNewestPictureOfAWindowWinsAndABadOneShowsTheArrow) {
  WindowCursorState state;
  CursorCache cache;
  RecordingSink sink;
  apply_os_cursor(state, cache, sink, png_image(64, 64), true, 2.0f);
  // Replaces the 64 px request before the loop has built it, so the larger picture never reaches
  // the sink.
  apply_os_cursor(state, cache, sink, png_image(32, 32), true, 2.0f);
  build_pending_cursors(state, cache, sink);
  EXPECT_EQ(sink.take(), (std::vector<std::string>{"build 32x32", "show 32x32"}));

  ::testing::internal::CaptureStderr();
  apply_os_cursor(state, cache, sink, undecodable(), true, 2.0f);
  build_pending_cursors(state, cache, sink);
  apply_os_cursor(state, cache, sink, CursorKind::Default, true, 2.0f);
  // Asks for the bad picture again at the same scale without running the pending builds. The
  // single line on stderr has to cover both requests.
  apply_os_cursor(state, cache, sink, undecodable(), true, 2.0f);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sink.take(), (std::vector<std::string>{"system 0", "system 0", "system 0"}));
  EXPECT_EQ(std::ranges::count(err, '\n'), 1) << err;
}

// A text field "field", one "typed" that sets its own cursor, and a button
// "go" that sets the pointer cursor with a plain label "label" inside.
struct CursorScene {
  CursorScene() : rt(make_runtime(200, 100)) {
    root = add_node(*rt, std::nullopt, "root");
    field = add_node(*rt, root, "field");
    typed = add_node(*rt, root, "typed");
    go = add_node(*rt, root, "go");
    label = add_node(*rt, go, "label");
    // Both nodes are made editable, which gives them the caret. `typed` also gets a cursor of its
    // own below, so the two rules can be told apart.
    for (const std::uint32_t i : {field, typed}) {
      RetainedNode& node = rt->tree.nodes[i];
      Semantics sem;
      sem.edit_field.emplace();
      node.semantics = base::Rc<Semantics>::make(std::move(sem));
    }
    handlers_of(*rt, typed).rare_mut().cursor = CursorKind::Crosshair;
    handlers_of(*rt, go).rare_mut().cursor = CursorKind::Pointer;
    handlers_of(*rt, go).on_press = shared_typed_handler<void(HandlerCx&)>([](int&) {});
    handlers_of(*rt, label).on_hover_change =
        shared_typed_handler<void(bool, HandlerCx&)>([](int&) {});
    paint_hit(*rt, field, Rect{0, 0, 50, 20});
    paint_hit(*rt, typed, Rect{0, 30, 50, 20});
    paint_hit(*rt, go, Rect{100, 0, 100, 40});
    // Lies inside the button's area, which spans 100 to 200 across and 0 to 40 down. The point
    // (115, 15) is in both, (150, 30) in the button alone. The root gets no hit area, so (70, 70)
    // is over nothing.
    paint_hit(*rt, label, Rect{110, 10, 20, 10});
  }

  // Sets the position directly instead of sending a move, so a press being held stays as it was.
  // The window size must match the 200 × 100 the runtime was made with.
  CursorRequest at(Point p) {
    rt->pointer.state.position = p;
    return cursor_for_pointer(hit_records(*rt), rt->pointer.state, Point{200, 100});
  }

  std::unique_ptr<Runtime> rt;
  // Indices into rt->tree.nodes, not pointers.
  std::uint32_t root = 0, field = 0, typed = 0, go = 0, label = 0;
};

TEST(CursorChoice, TheElementOrItsNearestAncestorChooses) {
  struct Case {
    const char* name;
    Point p;
    CursorKind kind;
  };
  // The last row sits at x = 200, equal to the window's width: the left edge belongs to the
  // window, the right one does not.
  const std::vector<Case> cases = {
      {"a text field shows the caret", {10, 10}, CursorKind::Text},
      {"a field's own cursor wins over the caret", {10, 40}, CursorKind::Crosshair},
      {"a button sets its own", {150, 30}, CursorKind::Pointer},
      {"its label inherits it", {115, 15}, CursorKind::Pointer},
      {"nothing under the pointer: the arrow", {70, 70}, CursorKind::Default},
      {"the window's right edge is outside", {200, 10}, CursorKind::Default},
  };
  CursorScene s;
  for (const Case& c : cases) {
    const CursorRequest got = s.at(c.p);
    EXPECT_TRUE(same_cursor(got, c.kind)) << c.name;
  }
}

TEST(CursorChoice, AHeldPressKeepsThePressedElementsCursor) {
  CursorScene s;
  s.rt->pointer.state.position = Point{150, 30};
  host_pointer_press(*s.rt, Point{150, 30}, 0.0);
  // The pointer is now over the text field, but the press began on the button, whose cursor stays
  // until the release.
  host_pointer_move(*s.rt, Point{10, 10}, 0.1);
  EXPECT_TRUE(same_cursor(s.at(Point{10, 10}), CursorKind::Pointer));
  host_pointer_release(*s.rt, Point{10, 10}, 0.2);
  EXPECT_TRUE(same_cursor(s.at(Point{10, 10}), CursorKind::Text));
  // at() would set a position again, so the choice is called directly here.
  s.rt->pointer.state.position.reset();
  EXPECT_TRUE(
      same_cursor(cursor_for_pointer(hit_records(*s.rt), s.rt->pointer.state, Point{200, 100}),
                  CursorKind::Default))
      << "a pointer outside the window";
}

}  // namespace
}  // namespace tarn
