#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-text/char_strings.h"
#include "tarn-text/forwarded_args.h"

namespace tarn {
namespace {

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
