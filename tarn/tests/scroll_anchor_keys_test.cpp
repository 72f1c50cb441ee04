/*
 * Checks which painted child becomes a scroll container's anchor, and which containers record one.
 * Each test builds its node tree by hand in one runtime, paints every node at a chosen rectangle,
 * then calls the anchor functions directly, so the rectangles alone decide what is in view.
 * Captured anchors stay in the runtime's scroll requests, so a second capture starts from what the
 * first left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn/runtime/frame/scroll_records.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/anchor_keys.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;
using test::paint;

// A child painted `top` points below its container's top, 40 high, with
// children of its own at the given tops.
struct Child {
  float top = 0.0f;
  std::vector<float> children{};
};

struct Containers {
  // A container at `top` (200 high) scrolled to `offset`, anchoring by
  // itself, with children painted at the given tops.
  std::uint32_t add(std::string key, double offset, std::vector<Child> children,
                    ScrollSetting scroll = ScrollSetting::Scrolls) {
    const std::uint32_t c = add_node(*rt, std::nullopt, key);
    rt->tree.nodes[c].semantics = base::Rc<Semantics>::make();
    rt->tree.nodes[c].semantics->make_mut().scroll = scroll;
    rt->tree.nodes[c].semantics->make_mut().anchoring = 1;
    rt->scroll.states.state(rt->tree.nodes[c].node_id).y = offset;
    // The offset set above does not shift these rectangles, so children's tops are given as
    // already scrolled.
    paint(*rt, c, Rect{0.0f, top, 300.0f, 200.0f});
    for (std::size_t i = 0; i < children.size(); ++i) {
      const std::uint32_t child = add_node(*rt, c, key + "-row" + std::to_string(i));
      paint(*rt, child, Rect{0.0f, top + children[i].top, 300.0f, 40.0f});
      for (std::size_t j = 0; j < children[i].children.size(); ++j) {
        const std::uint32_t g =
            add_node(*rt, child, key + "-row" + std::to_string(i) + "-" + std::to_string(j));
        // A grandchild's top counts from the container too, not from its row: -10 inside a row at
        // -20 lies 10 points below that row's top.
        paint(*rt, g, Rect{0.0f, top + children[i].children[j], 300.0f, 10.0f});
      }
    }
    // Containers are 200 high, so a step of 1000 keeps one's children clear of the next.
    top += 1000.0f;
    return c;
  }

  std::string candidate(std::uint32_t container) {
    const std::optional<std::uint32_t> c =
        anchor_candidate(scroll_records(*rt), rt->lists, container);
    return c ? *rt->tree.nodes[*c].key : "none";
  }

  std::vector<std::string> captured() {
    std::vector<std::string> none;
    capture_scroll_anchors(scroll_records(*rt), rt->lists, none);
    std::vector<std::string> out;
    // The cast drops the fraction, so 10.9 would also read as 10.
    for (const ScrollAnchor& a : rt->scroll.requests.anchors())
      out.push_back(a.element_path + " " + std::to_string(static_cast<int>(a.relative_position)));
    return out;
  }

  std::unique_ptr<Runtime> rt = make_runtime();
  float top = 0.0f;
};

TEST(AnchorCandidate, TheFirstChildInViewAndTheDescentIntoOneThatStartsAbove) {
  Containers c;
  struct Case {
    const char* what;
    std::vector<Child> children;
    std::string want;
  };
  // The wanted keys carry the case's index, so a case added in the middle renames those after it.
  // In k1, -40 + 40 = 0 only touches the top and 200 only the bottom, which leaves 150. In k4 a
  // descent would give k4-row0-0, which is in view from -0.5 to 9.5.
  const Case cases[] = {
      {"a row ending at the view's top is not in view", {{-50.0f}, {10.0f}, {60.0f}}, "k0-row1"},
      {"nor one starting at its bottom", {{-40.0f}, {200.0f}, {150.0f}}, "k1-row2"},
      {"nothing in view", {{-90.0f}, {400.0f}}, "none"},
      {"a child starting above descends to its first child in view",
       {{-20.0f, {-20.0f, -10.0f, 0.0f, 10.0f}}},
       "k3-row0-2"},
      {"exactly half a point above does not descend", {{-0.5f, {-0.5f, 9.5f}}}, "k4-row0"},
      {"without children of its own it is the anchor", {{-20.0f}}, "k5-row0"},
  };
  std::vector<std::uint32_t> containers;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    containers.push_back(c.add("k" + std::to_string(i), 100.0, cases[i].children));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(c.candidate(containers[i]), cases[i].want) << cases[i].what;
}

TEST(CaptureScrollAnchors, ContainersAtRestScrolledAndFreeRecordTheirCandidate) {
  Containers c;
  // Row 0 ends at -50 + 40 = -10, above the view, so row 1 at 10 is the anchor. Each container
  // below differs in one condition that keeps it from recording.
  c.add("a", 100.0, {{-50.0f}, {10.0f}});
  c.add("at-top", 0.0, {{0.0f}});
  c.add("revealing", 100.0, {{0.0f}});
  c.rt->scroll.requests.push(SetReveal{{"revealing/x", "revealing", std::nullopt, 0, 0}});
  const std::uint32_t plain = c.add("plain", 100.0, {{0.0f}});
  c.rt->tree.nodes[plain].semantics->make_mut().anchoring = 0;
  const std::uint32_t gliding = c.add("gliding", 100.0, {{0.0f}});
  // The result of find is dereferenced unchecked, which relies on add having set this container's
  // offset first.
  c.rt->scroll.states.find(c.rt->tree.nodes[gliding].node_id)->phase.motion = GlidePlan{};
  EXPECT_EQ(c.captured(), (std::vector<std::string>{"a/a-row1 10"}))
      << "the distance from the container's top as painted";
  EXPECT_EQ(c.captured(), (std::vector<std::string>{"a/a-row1 10"}))
      << "an anchored container keeps its anchor";
}

}  // namespace
}  // namespace tarn
