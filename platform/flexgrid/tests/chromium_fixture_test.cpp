#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "morvex_paths.h"
#include "platform/flexgrid/tests/css_style.h"
#include "platform/flexgrid/tests/test_tree.h"

// Every case of tools/layout_fixtures/cases.py, laid out by Chromium and
// by the engine: all boxes agree within 1/64 px.
namespace flexgrid::testing {
namespace {

// One Chromium layout unit, and the f32 rounding of our side of it.
constexpr float kTolerance = 1.0f / 64.0f + 1e-4f;

// Cases the engine does not match, with the reason.
const std::map<std::string, std::string> kUnmatched = {};

struct Expected {
  NodeId node;
  std::string path;
  std::array<float, 4> box;
};

NodeId build(TestTree& tree, const nlohmann::json& j, const std::string& path,
             std::vector<Expected>& out) {
  std::vector<NodeId> children;
  if (j.contains("children")) {
    for (std::size_t i = 0; i < j["children"].size(); ++i) {
      children.push_back(build(tree, j["children"][i], path + "/" + std::to_string(i), out));
    }
  }
  // A text whose line boxes have no height: one word of the given width
  // on a line of height 0.
  NodeId id = j.contains("lines") ? tree.add_text(parse_css(j["style"].get<std::string>()),
                                                  TextContent{1, 1, j["lines"].get<float>(), 0.0f})
                                  : tree.add(parse_css(j["style"].get<std::string>()), children);
  out.push_back({id, path, j["box"].get<std::array<float, 4>>()});
  return id;
}

nlohmann::json load_fixture() {
  std::ifstream in(MORVEX_SOURCE_DIR "/platform/flexgrid/tests/fixtures/chromium_cases.json");
  return nlohmann::json::parse(in);
}

class ChromiumFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(ChromiumFixture, BoxesMatchChromium) {
  static const nlohmann::json fixture = load_fixture();
  const std::string& name = GetParam();
  if (auto it = kUnmatched.find(name); it != kUnmatched.end()) GTEST_SKIP() << it->second;
  const nlohmann::json& c = fixture.at(name);
  TestTree tree;
  std::vector<Expected> expected;
  NodeId root = build(tree, c["root"], "root", expected);
  float w = c["viewport"][0].get<float>();
  float h = c["viewport"][1].get<float>();
  layout_root(tree, root, {AvailableSpace::definite(w), AvailableSpace::definite(h)});
  for (const Expected& e : expected) {
    const Layout& l = tree.layout(e.node);
    std::array<float, 4> got{l.location.x, l.location.y, l.size.width, l.size.height};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(got[i], e.box[i], kTolerance)
          << e.path << " ["
          << "xywh"[i] << "] engine " << got[i] << " chromium " << e.box[i];
    }
  }
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  nlohmann::json fixture = load_fixture();
  for (const auto& [name, c] : fixture.items())
    names.push_back(name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChromiumFixture, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
}  // namespace flexgrid::testing
