#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "morvex_paths.h"
#include "platform/flexgrid/tests/css_style.h"
#include "tarn-layout/packed_style.h"
#include "tarn-layout/store.h"
#include "tarn-layout/view.h"

// Every case of tools/layout_fixtures/cases.py, laid out by Chromium and
// through the layout store and its tree view, whose requests drop what a
// node does not read so that passes share cache entries: all boxes agree
// with Chromium's within 1/64 px, as the engine's own do.
namespace tarn {
namespace {

using flexgrid::AvailableSpace;

// One Chromium layout unit, and the f32 rounding of our side of it.
constexpr float kTolerance = 1.0f / 64.0f + 1e-4f;

struct Expected {
  std::uint32_t node;
  std::string path;
  std::array<float, 4> box;
};

// The fixture's texts whose line boxes have no height, by owner: one
// line of the given width and height 0.
class ZeroHeightLines final : public LeafMeasure {
 public:
  flexgrid::Size<float> measure_leaf(std::uint32_t owner,
                                     flexgrid::Size<std::optional<float>> known,
                                     flexgrid::Size<flexgrid::AvailableSpace>) override {
    return {known.width.value_or(widths.at(owner)), known.height.value_or(0.0f)};
  }
  std::map<std::uint32_t, float> widths;
};

class FixtureStore {
 public:
  FixtureStore() { store.begin_frame(); }

  // Adds the case's nodes bottom-up, as flattening does.
  std::uint32_t build(const nlohmann::json& j, const std::string& path,
                      std::vector<Expected>& out) {
    std::vector<std::uint32_t> children;
    if (j.contains("children")) {
      for (std::size_t i = 0; i < j["children"].size(); ++i)
        children.push_back(build(j["children"][i], path + "/" + std::to_string(i), out));
    }
    const std::uint64_t mark = store.child_stack.size();
    for (const std::uint32_t c : children)
      store.push_child(c);
    const bool measured = j.contains("lines");
    if (measured) lines.widths[owner_] = j["lines"].get<float>();
    const std::uint32_t id =
        store
            .update_node(
                ++key_, owner_++,
                pack_layout_style(flexgrid::testing::parse_css(j["style"].get<std::string>())),
                measured, 0, false, mark, false)
            .index;
    out.push_back({id, path, j["box"].get<std::array<float, 4>>()});
    return id;
  }

  LayoutStore store = LayoutStore::with_capacity(64);
  ZeroHeightLines lines;

 private:
  std::uint64_t key_ = 0;
  std::uint32_t owner_ = 0;
};

nlohmann::json load_fixture() {
  std::ifstream in(MORVEX_SOURCE_DIR "/platform/flexgrid/tests/fixtures/chromium_cases.json");
  return nlohmann::json::parse(in);
}

class ChromiumThroughTheView : public ::testing::TestWithParam<std::string> {};

TEST_P(ChromiumThroughTheView, BoxesMatchChromium) {
  static const nlohmann::json fixture = load_fixture();
  const nlohmann::json& c = fixture.at(GetParam());
  FixtureStore tree;
  std::vector<Expected> expected;
  const std::uint32_t root = tree.build(c["root"], "root", expected);
  LayoutTreeView view(tree.store, &tree.lines);
  view.layout_root(root, {AvailableSpace::definite(c["viewport"][0].get<float>()),
                          AvailableSpace::definite(c["viewport"][1].get<float>())});
  for (const Expected& e : expected) {
    const LayoutNode& n = tree.store.node(e.node);
    const std::array<float, 4> got{n.location[0], n.location[1], n.size[0], n.size[1]};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(got[i], e.box[i], kTolerance)
          << e.path << " ["
          << "xywh"[i] << "] view " << got[i] << " chromium " << e.box[i];
    }
  }
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  const nlohmann::json fixture = load_fixture();
  for (const auto& [name, c] : fixture.items())
    names.push_back(name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChromiumThroughTheView, ::testing::ValuesIn(case_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tarn
