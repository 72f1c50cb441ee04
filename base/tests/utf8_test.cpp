#include "src/ipc_utf8.h"

#include <gtest/gtest.h>

namespace morvex {
namespace {

TEST(Utf8, ValidityAndLossyRepair) {
  struct Case {
    std::string_view text;
    bool valid;
    std::string_view lossy;
  };
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", true,
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},
      {"a\xffz", false, "a\xef\xbf\xbdz"},
      {"\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong
      {"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
      {"\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xe2\x82", false, "\xef\xbf\xbd"},  // cut short: one maximal subpart
      {"\xe2\x82z", false, "\xef\xbf\xbdz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
    EXPECT_EQ(utf8_lossy(c.text), c.lossy) << c.text;
  }
}

}  // namespace
}  // namespace morvex
