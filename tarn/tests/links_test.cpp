// Links in text elements of committed trees: their rectangles, the link
// under a point, and activations that run the element's handlers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "tarn/el/el.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/frame/wheel_entries.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"

namespace tarn {
namespace {

// State the two link handlers write to. Each entry is one call, so comparing whole vectors also
// catches a handler that ran twice.
struct Opened {
  std::vector<std::string> links;
  std::vector<std::string> secondary;
};

constexpr std::string_view kText = "Read the docs now";

// The link's look while the pointer is on it and while it is pressed.
void style_link(TextLink& link) {
  const Color light_blue{0.35f, 0.7f, 1.0f, 1.0f};
  LinkStyle hover;
  hover.text_color = light_blue;
  hover.underline = light_blue;
  link.hover_style = hover;
  LinkStyle pressed;
  pressed.text_color = Color{1.0f, 1.0f, 1.0f, 1.0f};
  pressed.background = Color{0.15f, 0.35f, 0.8f, 1.0f};
  link.pressed_style = pressed;
}

El linked_text(std::string target) {
  TextLink link;
  link.target = std::move(target);
  // The range is half-open: in kText, "Read the " takes positions 0 to 8, "docs" takes 9 to 12,
  // and 13 is the space after it.
  link.start = 9;
  link.end = 13;
  style_link(link);
  return el::text(kText)
      .key("words")
      .text_link(std::move(link))
      .on_link([](Opened& o, const std::string& target, HandlerCx& cx) {
        o.links.push_back(target);
        // The handler only asks for the URL to be opened. The request is judged later, so the
        // handler can run for a target that never reaches the opener.
        cx.open_urls.push_back(OpenUrlRequest{target, 0});
      })
      .on_link_secondary([](Opened& o, const std::string& target, float x, float, HandlerCx&) {
        // The cast drops the fraction of x, so an expected string has to be built with the same
        // cast.
        o.secondary.push_back(target + " at " + std::to_string(static_cast<int>(x)));
      });
}

// The hooks refer to opened, and the run is made from the hooks, so the members are declared in
// that order and destroyed in reverse. The opener holds this, so a scene has to stay where it was
// built.
struct LinkScene {
  explicit LinkScene(std::string target) : hooks(testing::ScriptedHooks::of(opened)) {
    hooks.on_view = [target] { return El{}.column().child(linked_text(target)); };
    // The tests read the tree straight after construction, without a frame of their own, so
    // on_view has to be set before the run is made. The optional is what lets that happen in the
    // constructor's body.
    run.emplace(hooks, testing::SceneSize{.width = 300, .height = 100});
    rt().window.url_window_ready = 1;
    // Stands in for the system's opener: it records the URL and reports success, so no browser or
    // mail program starts during a test.
    rt().url_opener = [this](std::string_view url) -> base::Result<void> {
      reached.emplace_back(url);
      return {};
    };
  }
  Runtime& rt() { return run->runtime(); }
  std::uint32_t words() {
    for (std::uint32_t i = 0; i < rt().tree.nodes.size(); ++i)
      if (rt().tree.nodes[i].key == "words") return i;
    // ADD_FAILURE marks the test as failed but does not stop it, so callers go on with node 0.
    ADD_FAILURE() << "no text";
    return 0;
  }

  Opened opened;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
  std::vector<std::string> reached;
};

TEST(Links, TheLinkUnderAPointAndItsEdges) {
  LinkScene s("https://example.com/docs");
  const std::uint32_t words = s.words();
  const Rect box =
      node_rect_in(s.rt().scroll.states, s.rt().metrics, s.rt().tree.nodes, words, true);
  // Rect holds a position and a size while link_rects is given two corners, hence the sums. The
  // whole box of the text is passed, so no part of the link is left out.
  const std::vector<LinkRect> rects = link_rects(
      links_records(s.rt()), words, {box.x, box.y, box.x + box.width, box.y + box.height}, 1.0f);
  // Has to be a fatal check, because rects[0] is read next.
  ASSERT_EQ(rects.size(), 1u) << "one line";
  const auto [x0, y0, x1, y1] = rects[0].rect;
  ASSERT_LT(x0, x1);
  ASSERT_LT(y0, y1);
  EXPECT_GT(x0, box.x) << "the link starts after \"Read the \"";
  struct Case {
    const char* name;
    Point at;
    bool hit;
  };
  // The link's rectangle owns its left and top edges but not its right and bottom ones, so two
  // rectangles that touch never both claim a point. The last case lies one point into the text's
  // box, over "Read".
  const Case cases[] = {
      {"middle", {(x0 + x1) / 2, (y0 + y1) / 2}, true},
      {"left edge", {x0, (y0 + y1) / 2}, true},
      {"top edge", {(x0 + x1) / 2, y0}, true},
      {"right edge", {x1, (y0 + y1) / 2}, false},
      {"bottom edge", {(x0 + x1) / 2, y1}, false},
      {"before the link", {box.x + 1, (y0 + y1) / 2}, false},
  };
  for (const Case& c : cases) {
    const std::optional<LinkHit> hit = link_at_pointer(links_records(s.rt()), words, c.at);
    ASSERT_EQ(hit.has_value(), c.hit) << c.name;
    if (hit) {
      EXPECT_EQ(hit->link, 0u) << c.name;
      EXPECT_EQ(hit->target, "https://example.com/docs") << c.name;
    }
  }
}

// The handler is expected to run for all four targets; what differs is whether the request it
// leaves gets as far as the opener. The https and mailto targets do, the file and javascript ones
// are dropped.
TEST(Links, AnActivationRunsTheHandlerAndOpensOnlyWebAndMailLinks) {
  struct Case {
    const char* target;
    bool opened;
  };
  const Case cases[] = {{"https://example.com/docs", true},
                        {"mailto:team@example.com", true},
                        {"file:///etc/passwd", false},
                        {"javascript:alert(1)", false}};
  for (const Case& c : cases) {
    LinkScene s(c.target);
    const std::string path(s.rt().tree.nodes[s.words()].path);
    // An activation names its link by the element's path and the link's index in that text. It
    // waits in the queue until the next frame runs the handler.
    queue_input_event(s.rt().input.input_queue, input::Link{path, 0});
    s.run->frame();
    EXPECT_EQ(s.opened.links, std::vector<std::string>{c.target}) << "the handler ran";
    EXPECT_EQ(s.reached.size(), c.opened ? 1u : 0u) << c.target;
  }
}

// The middle of the text's only link, in window points.
Point link_middle(LinkScene& s) {
  const std::uint32_t words = s.words();
  const Rect box =
      node_rect_in(s.rt().scroll.states, s.rt().metrics, s.rt().tree.nodes, words, true);
  const std::vector<LinkRect> rects = link_rects(
      links_records(s.rt()), words, {box.x, box.y, box.x + box.width, box.y + box.height}, 1.0f);
  // Keeps rects[0] from being read on an empty list. The test is already marked as failed, and the
  // point returned is only a filler.
  if (rects.empty()) {
    ADD_FAILURE() << "no link rectangle";
    return {};
  }
  const auto [x0, y0, x1, y1] = rects[0].rect;
  return {(x0 + x1) / 2, (y0 + y1) / 2};
}

TEST(Links, ThePointerShowsAHandAndAClickInPlaceActivates) {
  LinkScene s("https://example.com/docs");
  const Point on = link_middle(s);
  // The same height, 200 points to the right, which is past the end of the short link.
  const Point off{on.x + 200, on.y};
  host_pointer_move(s.rt(), off, 0.0);
  // A CursorRequest can hold something other than a CursorKind. Such a request reads as Default
  // here, so only a real Pointer kind passes the check for the hand.
  const auto kind = [&] {
    const CursorRequest c = host_cursor(s.rt());
    const auto* k = std::get_if<CursorKind>(&c);
    return k ? *k : CursorKind::Default;
  };
  EXPECT_EQ(kind(), CursorKind::Default);
  host_pointer_move(s.rt(), on, 0.0);
  EXPECT_EQ(kind(), CursorKind::Pointer) << "a hand over the link";
  host_pointer_press(s.rt(), on, 0.0);
  host_pointer_release(s.rt(), on, 0.1);
  // The release settles that this was a click, but the handler and the opener run in the frame
  // that follows.
  s.run->frame();
  EXPECT_EQ(s.opened.links, std::vector<std::string>{"https://example.com/docs"});
  EXPECT_EQ(s.reached, std::vector<std::string>{"https://example.com/docs"});

  // Emptied so that the next check sees only the second press, which goes down on the link and
  // comes up 200 points away.
  s.opened.links.clear();
  host_pointer_press(s.rt(), on, 1.0);
  host_pointer_release(s.rt(), off, 1.1);
  s.run->frame();
  EXPECT_TRUE(s.opened.links.empty()) << "released away from the link";
}

TEST(Links, ActivationsOfGoneLinksAndElementsAreNotHandled) {
  LinkScene s("https://example.com");
  const std::string path(s.rt().tree.nodes[s.words()].path);
  // Collects what handlers ask for. The dispatch functions are called directly here, so their
  // results can be read at once, without a frame.
  HandlerCx cx;
  const StatesView states = s.hooks.state_handle();
  // The text has one link, at index 0, so index 1 is the first that names nothing.
  EXPECT_FALSE(dispatch_link(links_records(s.rt()), s.rt().traces, states, path, 1, cx))
      << "a link index past the links";
  EXPECT_FALSE(dispatch_link(links_records(s.rt()), s.rt().traces, states, "gone", 0, cx));
  EXPECT_TRUE(s.opened.links.empty());
  // Shows that path and link 0 are good, so the refusals above come from the wrong index and path.
  // The x of 42 reaches the handler, which leaves out the y of 7.
  EXPECT_TRUE(dispatch_link_secondary(links_records(s.rt()), s.rt().traces, states, path, 0,
                                      Point{42, 7}, cx));
  EXPECT_EQ(s.opened.secondary, std::vector<std::string>{"https://example.com at 42"});
}

// A right click on a link runs the link's own secondary handler once, with
// the window point; a right click that goes down or comes up beside the
// link runs nothing. Every right press hides the focus ring. A window that
// loses focus between the two halves cancels the pointer's interaction, but
// the right press waits through it for its release, or for the next
// right press, which replaces it.
TEST(Links, ARightClickOnALinkRunsItsSecondaryHandler) {
  struct Case {
    const char* name;
    bool press_on_link;
    bool release_on_link;
    bool heard;
    bool focus_lost_between = false;
    // A second right press on the link after the cancel, which takes the
    // waiting one's place.
    bool pressed_again = false;
  };
  const Case cases[] = {
      {"down and up on the link", true, true, true},
      {"down on the link, up beside it", true, false, false},
      {"down beside the link, up on it", false, true, false},
      {"the window inactive between", true, true, true, true},
      {"pressed anew on the link after the cancel", true, true, true, true, true},
  };
  for (const Case& c : cases) {
    LinkScene s("https://example.com/docs");
    const Point on = link_middle(s);
    // Two points in from the left edge of the text and at the link's height, so over "Read" and
    // still on the same element.
    const Point beside{s.rt().tree.nodes[s.words()].laid_rect[0] + 2, on.y};
    // Turned on by hand so that the press has a focus ring to hide, in the cases beside the link
    // as well.
    s.rt().focus_state.focus.focus_visible = 1;
    host_button_press(s.rt(), c.press_on_link ? on : beside, PointerButton::Secondary, 0, 0.0);
    EXPECT_EQ(s.rt().focus_state.focus.focus_visible, 0) << c.name;
    if (c.focus_lost_between) {
      s.rt().set_window_active(s.hooks, false);
      ASSERT_TRUE(s.rt().pointer.button_press) << "the right press waits for its release";
    }
    if (c.pressed_again) {
      host_button_press(s.rt(), on, PointerButton::Secondary, 0, 0.07);
      ASSERT_TRUE(s.rt().pointer.button_press);
      EXPECT_FALSE(s.rt().pointer.button_press->hand_off) << "the new press took its place";
    }
    // The release uses up the waiting press wherever it lands, so the check after it holds for
    // each case. Whether the handler hears of it shows only after the frame.
    host_button_release(s.rt(), c.release_on_link ? on : beside, PointerButton::Secondary, 0.1);
    EXPECT_FALSE(s.rt().pointer.button_press) << c.name;
    s.run->frame();
    // The x is cut to a whole number just as the handler does it, or the strings would differ by
    // the fraction.
    const std::vector<std::string> want =
        c.heard ? std::vector<std::string>{"https://example.com/docs at " +
                                           std::to_string(static_cast<int>(on.x))}
                : std::vector<std::string>{};
    EXPECT_EQ(s.opened.secondary, want) << c.name;
    EXPECT_TRUE(s.opened.links.empty()) << c.name;
  }
}

// Paint shows the link the pointer is on in its hover look and, while a
// press that went down on it stays on it, in its pressed look; a press
// that slid off shows neither.
HoveredLinks on_link(bool pressed) {
  HoveredLinks l;
  l.hovered = 0;
  if (pressed) l.pressed = 0;
  return l;
}

TEST(LinkStates, HoveredAndPressedLinksAsPaintShowsThem) {
  LinkScene s("https://example.com/docs");
  const std::uint32_t words = s.words();
  // Asks anew at each call, because the pointer's state changes between the checks.
  const auto states = [&] {
    return link_states(links_records(s.rt()), s.rt().pointer.state, s.rt().focus_state.focus,
                       words);
  };
  const Point on = link_middle(s);
  const Point off{on.x + 200, on.y};
  EXPECT_EQ(states(), HoveredLinks{});
  host_pointer_move(s.rt(), on, 0.0);
  EXPECT_EQ(states(), on_link(false));
  // Asks for a full build, so that the picture is made with the link's present state.
  s.rt().commit.dirty = 1;
  s.run->frame();
  testing::expect_matches_reference(s.run->picture(), "link-hovered", 2, 20);

  host_pointer_press(s.rt(), on, 0.1);
  EXPECT_EQ(states(), on_link(true));
  s.rt().commit.dirty = 1;
  s.run->frame();
  testing::expect_matches_reference(s.run->picture(), "link-pressed", 2, 20);

  // Sliding off clears both looks but does not end the press: coming back with the button still
  // down shows the pressed look again. The release ends it and leaves the hover, since the pointer
  // is still there.
  host_pointer_move(s.rt(), off, 0.2);
  EXPECT_EQ(states(), HoveredLinks{}) << "slid off";
  host_pointer_move(s.rt(), on, 0.3);
  EXPECT_EQ(states(), on_link(true)) << "back on it";
  host_pointer_release(s.rt(), on, 0.4);
  EXPECT_EQ(states(), on_link(false));
}

}  // namespace
}  // namespace tarn
