/*
 * Checks two scans over UTF-8 text that layout relies on: finding the first strongly directional
 * character, and giving tabs in monospace text their width in columns. Both are plain functions,
 * tested from tables without fonts.
 */
#include <gtest/gtest.h>

#include "tarn-text/layout/direction.h"
#include "tarn-text/layout/tab_stops.h"

namespace tarn {
namespace {

TEST(FirstStrongDirection, Cases) {
  struct Case {
    const char* text;
    bool whole;
    StrongDirection expected;
  };
  // What lies inside a closed isolate is skipped, so the "abc" after it decides; an isolate never
  // closed hides all the rest. Without `whole` the search ends at the first newline, so Hebrew on
  // the second line is found only with it.
  const Case cases[] = {
      {"hello", false, StrongDirection::LeftToRight},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", false, StrongDirection::RightToLeft},
      {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", false, StrongDirection::RightToLeft},
      {"123 ,.!", false, StrongDirection::None},
      {"\xE2\x81\xA7\xD7\xA9\xE2\x81\xA9 abc", false, StrongDirection::LeftToRight},  // RLI .. PDI
      {"\xE2\x81\xA7\xD7\xA9 abc", false, StrongDirection::None},  // never closed
      {"x\xE2\x81\xA7\xD7\xA9", false, StrongDirection::LeftToRight},
      {"\xE2\x81\xA9 abc", false, StrongDirection::LeftToRight},  // stray PDI
      {"1\n\xD7\xA9", false, StrongDirection::None},
      {"1\n\xD7\xA9", true, StrongDirection::RightToLeft},
      {"", false, StrongDirection::None},
      {"\xE2\x80\xAE"
       "abc",
       false, StrongDirection::LeftToRight},  // RLO is no isolate
  };
  for (const Case& c : cases)
    EXPECT_EQ(first_strong_direction(c.text, c.whole), c.expected) << c.text;
}

TEST(TabStops, Columns) {
  struct Case {
    const char* text;
    std::vector<TabStop> stops;
  };
  // A stop is (byte offset, columns to the next multiple of 4). After "a" the tab takes 3, at
  // column 4 it takes a full 4, and a newline sets the column back to 0.
  const Case cases[] = {
      {"a\tb", {{1, 3}}},     {"\t\t", {{0, 4}, {1, 4}}}, {"abcd\tx", {{4, 4}}},
      {"ab\ncd\t", {{5, 2}}}, {"abc\t", {{3, 1}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tab_stops(c.text, {}, true), c.stops) << c.text;
}

TEST(TabStops, MonospaceSpansMerge) {
  // "ab" puts the first tab at column 2, so it takes 2; "cdef" then reaches column 8 and the
  // second tab takes 4. Counting afresh from byte 5 would give it 2.
  std::vector<TextSpan> spans(2);
  spans[0].start = 0, spans[0].end = 5, spans[0].monospace = true;
  spans[1].start = 3, spans[1].end = 9, spans[1].monospace = true;
  // One range (0, 9): the column keeps counting across the overlap.
  EXPECT_EQ(tab_stops("ab\tcdef\tg", spans, false), (std::vector<TabStop>{{2, 2}, {7, 4}}));
  EXPECT_TRUE(tab_stops("ab\tc", {}, false).empty());
}

}  // namespace
}  // namespace tarn
