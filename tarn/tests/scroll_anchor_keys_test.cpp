#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn/runtime/scroll/anchor_keys.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;
using test::paint;

struct Containers {
  // A container at `top` (200 high) scrolled to `offset`, with children
  // painted at the given tops, 40 high each.
  std::uint32_t add(std::string key, double offset, std::vector<float> child_tops,
                    ScrollSetting scroll = ScrollSetting::Scrolls) {
    const std::uint32_t c = add_node(*rt, std::nullopt, key);
    rt->tree.nodes[c].semantics = base::Rc<Semantics>::make();
    rt->tree.nodes[c].semantics->make_mut().scroll = scroll;
    rt->scroll.states.state(rt->tree.nodes[c].node_id).y = offset;
    paint(*rt, c, Rect{0.0f, top, 300.0f, 200.0f});
    for (std::size_t i = 0; i < child_tops.size(); ++i) {
      const std::uint32_t child = add_node(*rt, c, key + "-row" + std::to_string(i));
      paint(*rt, child, Rect{0.0f, top + child_tops[i], 300.0f, 40.0f});
    }
    top += 1000.0f;
    return c;
  }

  std::vector<std::string> keys(std::uint32_t from, std::uint32_t end) const {
    std::vector<std::string> out;
    while (std::optional<std::string> key = next_anchor_key(rt->tree, rt->scroll, rt->paint.painted, from, end))
      out.push_back(*key);
    return out;
  }

  std::unique_ptr<Runtime> rt = make_runtime();
  float top = 0.0f;
};

TEST(AnchorKeys, FirstChildInViewOfEachContainerAnchoringMayHold) {
  Containers c;
  c.add("a", 100.0, {-50.0f, 10.0f, 60.0f});
  c.add("at-top", 0.0, {0.0f});
  c.add("plain", 100.0, {0.0f}, ScrollSetting::None);
  c.add("revealing", 100.0, {0.0f});
  c.rt->scroll.requests.push(SetReveal{{"revealing/x", "revealing", std::nullopt, 0, 0}});
  c.add("nothing-in-view", 100.0, {-90.0f, 400.0f});
  const std::uint32_t hidden = c.add("hidden", 100.0, {0.0f});
  c.rt->tree.nodes[hidden].semantics->make_mut().hidden_from_reveals = true;
  const std::uint32_t last = c.add("g", 100.0, {-40.0f, 200.0f, 150.0f});
  const auto all = static_cast<std::uint32_t>(c.rt->tree.nodes.size());
  EXPECT_EQ(c.keys(0, all), (std::vector<std::string>{"a-row1", "g-row2"}))
      << "a row ending at the view's top or starting at its bottom is not in view";
  EXPECT_EQ(c.keys(0, last), (std::vector<std::string>{"a-row1"})) << "the range ends first";
  EXPECT_EQ(c.keys(1, all), (std::vector<std::string>{"g-row2"})) << "the range starts later";
  EXPECT_EQ(c.keys(0, 1000), (std::vector<std::string>{"a-row1", "g-row2"}));
}

}  // namespace
}  // namespace tarn
