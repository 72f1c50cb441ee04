#include "tarn/runtime/key_index/key_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace tarn {
namespace {

TEST(KeyPathMatches, Cases) {
  struct Case {
    std::string_view recorded, live;
    std::optional<std::string_view> key;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"row-3", "row-3", std::nullopt, false},
      {"row-3", "anything/else", "row-3", true},
      {"list/row-3", "app/list/#2/row-3", "row-3", true},
      {"list/row-3", "app/other/row-3", "row-3", false},
      {"app/list/row-3", "list/row-3", "row-3", false},
      {"x/list/row-3", "app/list/row-3", "row-3", false},
      {"xrow-3", "app/xrow-3", "row-3", false},
      {"list/row-3", "app/listrow-3", "row-3", false},
      // Only non-empty "#" segments are passed over; an empty one counts.
      {"a//row-3", "a//#1/row-3", "row-3", true},
      {"a/row-3", "a/#/row-3", "row-3", true},
      {"/row-3", "a/row-3", "row-3", false},
      {"/row-3", "/row-3", "row-3", true},
      // A "#" segment of the recorded path must be met as it is.
      {"#2/row-3", "app/#2/row-3", "row-3", false},
      // Keys are escaped in live paths: a "/" or a leading "#" in a key
      // never reads as a separator or a position.
      {"a/b", "app/a%2Fb", "a/b", true},
      {"list/a/b", "app/list/a%2Fb", "a/b", true},
      {"list/a/b", "app/list/a/b", "a/b", false},
      {"list/#1", "app/list/%231", "#1", true},
      {"list/#1", "app/list/#1", "#1", false},
      {"50%/x", "app/50%25/x", "x", true},
      {"50%/x", "app/50%/x", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_path_matches(c.recorded, c.live, c.key), c.matches)
        << c.recorded << " against " << c.live;
  }
}

TEST(KeyPathUnder, Cases) {
  struct Case {
    std::string_view recorded, parent;
    std::optional<std::string_view> key;
    bool under;
  };
  const std::vector<Case> cases = {
      {"row-3", "row-3", std::nullopt, false},
      {"row-3", "anything/else", "row-3", true},
      {"list/row-3", "app/list", "row-3", true},
      {"list/row-3", "app/list/#2", "row-3", true},
      {"list/row-3", "app/other", "row-3", false},
      {"app/list/row-3", "list", "row-3", false},
      {"xrow-3", "app", "row-3", false},
      // The parent is not stripped of the key: its last segment must be the
      // recorded one before the key.
      {"list/row-3", "app/list/row-3", "row-3", false},
      {"list/a/b", "app/list", "a/b", true},
      {"50%/x", "app/50%25", "x", true},
      {"50%/x", "app/50%", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_path_under(c.recorded, c.parent, c.key), c.under)
        << c.recorded << " under " << c.parent;
  }
}

TEST(NodeMatchesKeyOrPath, KeyTextFirstThenKeyPath) {
  EXPECT_TRUE(node_matches_key_or_path("list/row-3", "list/row-3", std::nullopt));
  EXPECT_FALSE(node_matches_key_or_path("list/row-3", "app/list/row-3", std::nullopt));
  EXPECT_TRUE(node_matches_key_or_path("list/row-3", "app/list/#0/row-3", "row-3"));
  EXPECT_FALSE(node_matches_key_or_path("list/row-3", "app/other/row-3", "row-3"));
}

}  // namespace
}  // namespace tarn
