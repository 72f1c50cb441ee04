#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-text/char_strings.h"
#include "tarn-text/forwarded_args.h"
#include "tarn-text/key_paths.h"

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

std::vector<std::string> all_chars(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (std::optional<std::string> c = char_strings_next(text, at))
    out.push_back(*c);
  return out;
}

TEST(CharStringsNext, OneTextPerCharacter) {
  EXPECT_EQ(all_chars("a\xC3\xA9"), (std::vector<std::string>{"a", "\xC3\xA9"}));
  EXPECT_EQ(all_chars("\xE2\x82\xAC\xF0\x9F\x98\x80z"),
            (std::vector<std::string>{"\xE2\x82\xAC", "\xF0\x9F\x98\x80", "z"}));
  EXPECT_EQ(all_chars("\xC3x"), (std::vector<std::string>{"\xC3", "x"}));
  EXPECT_TRUE(all_chars("").empty());
}

std::vector<std::string_view> forwarded(ForwardedArgs args) {
  std::vector<std::string_view> out;
  while (std::optional<std::string_view> arg = next_forwarded_arg(args))
    out.push_back(*arg);
  return out;
}

TEST(NextForwardedArg, SkipsLeadingArgumentsAndLaunchIds) {
  const std::vector<std::string> argv{"app", "--tarn-launch-id=7", "--hidden"};
  EXPECT_EQ(forwarded({std::nullopt, argv, 1}), (std::vector<std::string_view>{"--hidden"}));
  EXPECT_EQ(forwarded({"--tarn-launch-id=lead", argv, 0}),
            (std::vector<std::string_view>{"--tarn-launch-id=lead", "app", "--hidden"}));
  EXPECT_TRUE(forwarded({std::nullopt, argv, 5}).empty());

  const std::vector<std::string> near{"--tarn-launch-id", "--tarn-launch-id=", "-tarn-launch-id=1"};
  EXPECT_EQ(forwarded({std::nullopt, near, 0}),
            (std::vector<std::string_view>{"--tarn-launch-id", "-tarn-launch-id=1"}));
}

}  // namespace
}  // namespace tarn
