#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/el/virtual_rows.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/display_list.h"
#include "tarn/runtime/paint/state.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/paint/instance_dump.h"
#include "tarn/tests/paint/pass_fixture.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::box;
using test::FnView;
using test::kAccent;
using test::kInk;
using test::kPanel;

constexpr float kListTop = 20.0f;
constexpr float kHeaderHeight = 24.0f;
constexpr float kRowHeight = 40.0f;

// A list 200 x 100 points at (0, 20) that scrolls four rows of 40 points,
// fading its edges over `fade` points while content lies beyond them, with
// a header above the rows when `header` is given.
El scroll_list(std::string key, float fade, std::optional<StickySpec> header) {
  El list = box(std::move(key), 200, 100).background(kPanel).clip();
  Semantics& s = list.semantics_mut();
  s.scroll = ScrollSetting::Scrolls;
  s.edge_fades.length = fade;
  s.edge_fades.leading.length = fade;
  s.edge_fades.fade_under_sticky = true;
  const float first = header ? kHeaderHeight : 0.0f;
  if (header) {
    list = std::move(list).child(
        box("header", 200, kHeaderHeight).background(kInk).sticky(*header).absolute_at(0, 0));
  }
  for (int k = 0; k < 4; ++k) {
    list = std::move(list).child(box("row" + std::to_string(k), 200, kRowHeight)
                                     .background(k % 2 == 0 ? kAccent : kInk)
                                     .absolute_at(0, first + static_cast<float>(k) * kRowHeight));
  }
  return list;
}

El window_with(El content) {
  return box("root", 320, 200).child(std::move(content).absolute_at(0, kListTop));
}

std::uint32_t index_of(const Runtime& rt, std::string_view key) {
  for (std::uint32_t i = 0; i < rt.tree.nodes.size(); ++i)
    if (rt.tree.nodes[i].key == key) return i;
  ADD_FAILURE() << "no node " << key;
  return 0;
}

ScrollState& entry_of(Runtime& rt, std::string_view key) {
  return rt.scroll.states.state(rt.tree.nodes[index_of(rt, key)].node_id);
}

// A committed fixture, its scene at rest, painted at `scale`.
struct Painted {
  Painted(float scale, std::function<El()> view)
      : rt(test::make_runtime(320, 200, scale)), fn(std::move(view)) {
    test::commit(*rt, fn);
    test::advance(*rt, 0.0);
    test::advance(*rt, 1.0);
  }

  ScrollState& entry(std::string_view key) const { return entry_of(*rt, key); }

  // The box record of a node: the one drawn over its painted bounds.
  [[nodiscard]] std::optional<Instance> find_box(std::string_view key) const {
    const DisplayList& list = rt->paint.display_list;
    const Vec4& b = list.painted_bounds[index_of(*rt, key)];
    const float s = rt->metrics.scale_factor;
    for (const Instance& r : list.instances) {
      if (r.rect == Vec4{b.x * s, b.y * s, b.z * s, b.w * s}) return r;
    }
    return std::nullopt;
  }

  [[nodiscard]] Instance box_of(std::string_view key) const {
    const std::optional<Instance> r = find_box(key);
    if (!r) ADD_FAILURE() << "no record of " << key;
    return r.value_or(Instance{});
  }

  std::unique_ptr<Runtime> rt;
  FnView fn;
};

// A list scrolled 30 points into 60: its rows are drawn 30 points up, cut
// by its clip, and fade out at both edges, where content lies beyond.
TEST(ScrollContainerInTheWalk, ScrolledContentFadesAtTheEdges) {
  Painted p(1.0f, [] { return window_with(scroll_list("list", 16, std::nullopt)); });
  ScrollState& entry = p.entry("list");
  entry.y = 30.0;
  entry.y_max = 60.0;
  paint_frame(*p.rt);
  dumps::expect_dump("pass_scroll_fades", dumps::dump(p.rt->paint.display_list.instances));
  EXPECT_EQ(entry.painted_y, 30.0f);
  EXPECT_EQ(entry.at_bottom, 0);
  EXPECT_EQ(p.box_of("row0").rect.y, kListTop - 30.0f);
}

// The offset each pass paints at and whether the content rests at its
// end, over the passes of one container.
TEST(ScrollContainerInTheWalk, PaintedOffsetsAndTheBottom) {
  struct Pass {
    double y;
    float shift;  // the entry's extra vertical shift
  };
  struct Case {
    const char* what;
    float scale;
    FollowMode follow_mode;
    std::vector<Pass> passes;
    float painted;
    std::uint8_t at_bottom;
  } cases[] = {
      {"on the fine grid at scale 1.5 (10.004 x 96 = 960.38)",
       1.5f,
       FollowMode::Off,
       {{10.004, 0}},
       10.0f,
       0},
      {"a follow scroll reversing by less than 1/64 px keeps its offset",
       1.0f,
       FollowMode::FollowsEnd,
       {{10, 0}, {10, 0.05f}, {10, 0.035f}},
       643.0f / 64.0f,
       0},
      {"a plain scroll follows the reversal",
       1.0f,
       FollowMode::Off,
       {{10, 0}, {10, 0.05f}, {10, 0.035f}},
       642.0f / 64.0f,
       0},
      {"0.4 points from the end rests at the bottom",
       1.0f,
       FollowMode::Off,
       {{59.6, 0}},
       3814.0f / 64.0f,
       1},
      {"0.6 points from the end does not", 1.0f, FollowMode::Off, {{59.4, 0}}, 3802.0f / 64.0f, 0},
  };
  for (const Case& c : cases) {
    Painted p(c.scale, [] { return window_with(scroll_list("list", 16, std::nullopt)); });
    ScrollState& entry = p.entry("list");
    entry.y_max = 60.0;
    entry.follow_mode = c.follow_mode;
    for (const Pass& pass : c.passes) {
      entry.y = pass.y;
      entry.y_displacement = pass.shift;
      paint_frame(*p.rt);
    }
    EXPECT_EQ(entry.painted_y, c.painted) << c.what;
    EXPECT_EQ(entry.at_bottom, c.at_bottom) << c.what;
  }
}

// A list nested in a fading list: without fades of its own its rows carry
// the outer list's soft edges; with them, its own.
TEST(ScrollContainerInTheWalk, AListWithoutFadesKeepsTheOuterOnes) {
  for (const float fade : {0.0f, 16.0f}) {
    Painted p(1.0f, [fade] {
      El outer = box("outer", 200, 100).clip();
      Semantics& s = outer.semantics_mut();
      s.scroll = ScrollSetting::Scrolls;
      s.edge_fades.length = 8;
      s.edge_fades.leading.length = 8;
      return window_with(std::move(outer).child(scroll_list("inner", fade, std::nullopt)));
    });
    for (const char* list : {"outer", "inner"}) {
      p.entry(list).y = 30.0;
      p.entry(list).y_max = 60.0;
    }
    paint_frame(*p.rt);
    const Instance list = p.box_of("inner");
    const Instance row = p.box_of("row1");
    if (fade == 0.0f) {
      EXPECT_EQ(row.fade.x, list.fade.x) << "the outer fades: left and top";
      EXPECT_EQ(row.fade.y, list.fade.y) << "the outer fades: right and bottom";
    } else {
      EXPECT_NE(row.fade.x, list.fade.x) << "its own top fade, 16 wide";
    }
  }
}

// A header that sticks to the top of a list scrolled 30 points: the rows
// that scroll under it are cut at its lower line, 24 points below the
// list's top, and fade in there; the header itself is not cut. A header
// that asks for no line leaves the rows whole; one that sticks to no edge
// scrolls away with them.
TEST(ScrollContainerInTheWalk, TheLineUnderAStickyHeader) {
  struct Case {
    const char* what;
    StickySpec spec;
    bool requested;  // by the runtime's sticky requests
    float row_top;   // of the first row's clip
    bool stuck;
  } cases[] = {
      {"a top header", StickySpec{}, false, kListTop + kHeaderHeight, true},
      {"asked to stick by the runtime, over its own spec", StickySpec{0.0f, 0, StickyEdge::None},
       true, kListTop + kHeaderHeight, true},
      {"no line", StickySpec{0.0f, StickySpec::kNoLine, StickyEdge::Top}, false, kListTop, true},
      {"no edge", StickySpec{0.0f, 0, StickyEdge::None}, false, kListTop, false},
  };
  for (const Case& c : cases) {
    Painted p(1.0f, [spec = c.spec] { return window_with(scroll_list("list", 16, spec)); });
    if (c.requested) {
      p.rt->scroll.sticky.overrides.push_back(
          {std::string(p.rt->tree.nodes[index_of(*p.rt, "header")].path), 0.0f});
      paint::sync_state(paint_records(*p.rt));
    }
    ScrollState& entry = p.entry("list");
    entry.y = 30.0;
    entry.y_max = 60.0 + kHeaderHeight;
    paint_frame(*p.rt);
    const std::optional<Instance> header = p.find_box("header");
    ASSERT_EQ(header.has_value(), c.stuck) << c.what << ": only a stuck header stays in view";
    if (header) {
      EXPECT_EQ(header->rect.y, kListTop) << c.what;
      EXPECT_EQ(header->clip.y, kListTop) << c.what << ": the header is drawn whole";
    }
    EXPECT_EQ(p.box_of("row0").clip.y, c.row_top) << c.what;
    EXPECT_EQ(p.rt->paint.pass.sticky_lines.size(), c.row_top > kListTop ? 1u : 0u) << c.what;
  }
}

// A node's stuck offset lasts the pass that sticks it: the next pass finds
// it 0 once nothing sticks, or once the list scrolls back. The runtime asks
// the first row to stick, which declares no sticky spec.
TEST(ScrollContainerInTheWalk, AStuckOffsetLastsThePassThatSticksIt) {
  struct Case {
    const char* what;
    bool still_requested;
    double y_after;
  } cases[] = {
      {"nothing sticky any more", false, 30.0},
      {"scrolled back", true, 0.0},
  };
  for (const Case& c : cases) {
    Painted p(1.0f, [] { return window_with(scroll_list("list", 16, std::nullopt)); });
    const std::uint32_t row = index_of(*p.rt, "row0");
    p.rt->scroll.sticky.overrides.push_back({std::string(p.rt->tree.nodes[row].path), 0.0f});
    paint::sync_state(paint_records(*p.rt));
    ScrollState& entry = p.entry("list");
    entry.y = 30.0;
    entry.y_max = 60.0;
    paint_frame(*p.rt);
    const std::vector<float>& stuck = p.rt->scroll.sticky.stuck_offsets;
    ASSERT_EQ(stuck[row], 30.0f) << c.what;
    if (!c.still_requested) {
      p.rt->scroll.sticky.overrides.clear();
      paint::sync_state(paint_records(*p.rt));
    }
    ASSERT_EQ(p.rt->scroll.sticky.on, c.still_requested) << c.what;
    entry.y = c.y_after;
    paint_frame(*p.rt);
    EXPECT_EQ(stuck[row], 0.0f) << c.what;
  }
}

// The committed records of a stuck header over rows cut at its lower line,
// at scale 1.5.
TEST(ScrollContainerInTheWalk, AStuckHeaderPaintsItsCommittedList) {
  Painted p(1.5f, [] { return window_with(scroll_list("list", 16, StickySpec{})); });
  ScrollState& entry = p.entry("list");
  entry.y = 30.0;
  entry.y_max = 60.0 + kHeaderHeight;
  paint_frame(*p.rt);
  dumps::expect_dump("pass_sticky_line", dumps::dump(p.rt->paint.display_list.instances));
}

// Keep copies what did not change around a scrolled list, and a pass with
// keep paints what a pass without it paints, also after the list scrolls.
TEST(ScrollContainerInTheWalk, KeepOnPaintsWhatKeepOffPaints) {
  Painted p(1.0f, [] {
    return box("root", 320, 200)
        .child(scroll_list("list", 16, StickySpec{}).absolute_at(0, kListTop))
        .child(box("aside", 80, 40).background(kInk).absolute_at(220, 0));
  });
  ScrollState& entry = p.entry("list");
  entry.y_max = 60.0 + kHeaderHeight;
  std::vector<Instance> kept;
  for (const double y : {30.0, 30.0, 42.0}) {
    entry.y = y;
    paint_frame(*p.rt);
    kept = p.rt->paint.display_list.instances;
  }
  EXPECT_GT(p.rt->paint.pass.keep.kept_nodes, 0u) << "the aside is copied";
  p.rt->paint.keep_on = false;
  paint_frame(*p.rt);
  EXPECT_EQ(p.rt->paint.display_list.instances, kept);
}

// A growing row drawn at 20 of its 40 points while its content is
// revealed: its content ends at the row's animated bottom edge and fades
// out over its 10-point fade above it (device pixels at scale 2); a row at
// rest leaves its content the clip it had.
TEST(GrowthRowsInTheWalk, AGrowingRowCutsAndFadesItsContent) {
  for (const bool growing : {true, false}) {
    Painted p(2.0f, [] {
      return box("root", 320, 200)
          .child(box("list", 200, 160)
                     .absolute_at(0, kListTop)
                     .child(box("row", 200, 40)
                                .absolute_at(0, 0)
                                .child(box("line", 200, 40).background(kInk).absolute_at(0, 0))));
    });
    Runtime& rt = *p.rt;
    const std::uint32_t list = index_of(rt, "list");
    const std::uint64_t row = rt.tree.nodes[index_of(rt, "row")].node_id;
    rt.tree.nodes[list].list =
        base::Rc<ListSpec>::make(ListSpec{false, GrowthSpec{10, true, false}, {}, {}});
    SpringFollower& f = rt.motion.growth_followers[row];
    f.position = growing ? 20.0f : 40.0f;
    f.goal = 40.0f;
    f.mode = 2;
    f.scaled = 1;
    rt.motion.growth_states[rt.tree.nodes[list].node_id].order = {row};
    paint_frame(rt);
    const Instance line = p.box_of("line");
    if (growing) {
      EXPECT_EQ(line.clip.w, (kListTop + 20.0f) * 2.0f);
      EXPECT_EQ(half_bits_to_float(static_cast<std::uint16_t>(line.fade.y >> 16)), 20.0f)
          << "the bottom fade";
    } else {
      EXPECT_EQ(line.clip, kUnboundedClip);
      EXPECT_EQ(line.fade.y, 0u);
    }
  }
}

}  // namespace
}  // namespace tarn
