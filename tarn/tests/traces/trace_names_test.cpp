/*
 * Checks how control paths and routes become short, masked trace names, and how a table stores
 * each distinct name once with a hash. Masking keeps row numbers and similar changing parts from
 * splitting one control into many names.
 */
#include "tarn/runtime/tooling/interaction/names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarn {
namespace {

TEST(TraceNames, ControlPathsAreMaskedAndShortened) {
  // Components starting with # are dropped and the last four are kept. Runs of digits become *, so
  // "row-42" gives "row-*"; "abc123def456" collapses whole, while the shorter "ab12" loses just
  // its digits. A component with whitespace becomes ~, and the long one is cut at 32 characters.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"settings/#3/save", "settings/save"},
      {"a/b/c/d/e", "b/c/d/e"},
      {"row-42", "row-*"},
      {"v2beta", "v*beta"},
      {"item_7.png", "item_*.png"},
      {"abc123def456", "*"},
      {"ab12", "ab*"},
      {"list/hello world", "list/~"},
      {"nbsp\xc2\xa0here", "~"},
      {"caf\xc3\xa9", "caf_"},
      {"a+b", "a_b"},
      {"key:x.y-z_w", "key:x.y-z_w"},
      {std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"),
       "abcdefghijklmnopqrstuvwxyzABCDEF"},
      {"//#only/", ""},
  };
  TraceNameTable table;
  for (const auto& [path, want] : cases) {
    EXPECT_EQ(*write_trace_text(table, path).name, want) << path;
  }
}

TEST(TraceNames, RoutesKeepThreeComponentsAndNameTheModal) {
  struct Case {
    std::optional<std::string_view> route, modal;
    std::string_view want;
  };
  // An empty route falls back to "root". A modal adds its last component, and a lone "#7" there
  // becomes * instead of vanishing.
  const Case cases[] = {
      {"a/b/c/d/e", std::nullopt, "c/d/e"},
      {"#1//#2", std::nullopt, "root"},
      {std::nullopt, std::nullopt, "root"},
      {std::nullopt, "dialogs/confirm-delete", "root+modal:confirm-delete"},
      {"history", "#7", "history+modal:*"},
  };
  TraceNameTable table;
  for (const Case& c : cases)
    EXPECT_EQ(*route_trace_name(table, c.route, c.modal).name, c.want);
}

TEST(TraceNames, InterningTwiceSharesTheStoredTextAndAHashStableAcrossRuns) {
  TraceNameTable table;
  const NamedTrace first = intern_trace_name(table, "window");
  const NamedTrace again = intern_trace_name(table, "window");
  // Comparing pointers shows that the text is shared, not merely equal.
  EXPECT_EQ(first.name.get(), again.name.get());
  EXPECT_EQ(first.hash, again.hash);
  EXPECT_EQ(table.names.size(), 1u);
  EXPECT_EQ(first.hash, trace_name_hash("window"));
  EXPECT_NE(trace_name_hash("window"), trace_name_hash("root"));
}

}  // namespace
}  // namespace tarn
