/*
 * Checks the steps that turn a TextSpec into what is shaped: masking secure text, wrapping spans
 * in isolate controls, changing case, splitting runs at style edges, and computing the layout key.
 * Several steps change the text's bytes, so runs, links and hidden ranges have to move with it.
 * The tests therefore compare byte offsets, and read ranges back through text_for_range to see
 * that a copy still gives the source text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "tarn-text/fonts/keys.h"
#include "tarn/el/el.h"
#include "tarn/el/isolates.h"
#include "tarn/el/text_copy.h"
#include "tarn/el/text_prepare.h"

namespace tarn {
namespace {

TextSpec text_spec_of(std::string text) {
  TextSpec s;
  s.text = std::move(text);
  return s;
}

TextSpan run(std::uint32_t start, std::uint32_t end) {
  TextSpan r;
  r.start = start;
  r.end = end;
  return r;
}

InlineSpan inline_span(std::uint32_t start, std::uint32_t end) {
  return {std::nullopt, std::nullopt, std::nullopt, start, end};
}

TEST(MaskSecureText, TwelveBulletsWhateverTheLength) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {{"abc", "••••••••••••"}, {"", ""}, {std::string(40, 'x'), "••••••••••••"}};
  for (const Case& c : cases) {
    TextSpec s = text_spec_of(c.text);
    s.secure = 1;
    // The run, the link and the hidden range index the original bytes, which masking replaces, so
    // all three have to be gone afterwards. For the empty text they even reach past its end.
    s.runs = {run(0, 1)};
    extras_mut(s).links.push_back({"https://x", {}, {}, 0, 1, {}, {}, {}});
    extras_mut(s).hidden.push_back({0, 1});
    s.key_valid = 1;
    mask_secure_text(s);
    EXPECT_EQ(s.text, c.shown);
    EXPECT_TRUE(s.runs.empty());
    EXPECT_TRUE((*s.extras)->links.empty());
    EXPECT_TRUE((*s.extras)->hidden.empty());
    EXPECT_EQ(s.wrap, 0);
    // A secure text gets no layout key: the flag ends at 0 although it was set to 1 above.
    compute_layout_key(s, 1.0f);
    EXPECT_EQ(s.key_valid, 0);
    EXPECT_EQ(s.layout_key, 0u);
  }
}

TEST(WrapIsolates, InsertsControlsAndRemapsRanges) {
  // "ab cd ef": the spans "cd" and "ef".
  TextSpec s = text_spec_of("ab cd ef");
  extras_mut(s).inline_spans = {inline_span(3, 5), inline_span(6, 8)};
  extras_mut(s).links.push_back({"https://x", {}, {}, 3, 5, {}, {}, {}});
  s.runs = {run(0, 8)};
  wrap_isolates(s);
  // Each control takes three bytes in UTF-8, so four of them bring 8 bytes to 20. The link on "cd"
  // moves from 3..5 to 6..8: past its own opening control, but short of the closing one.
  EXPECT_EQ(s.text, "ab \u2068cd\u2069 \u2068ef\u2069");
  const TextExtras& x = **s.extras;
  EXPECT_EQ(x.links[0].start, 6u);
  EXPECT_EQ(x.links[0].end, 8u);
  EXPECT_EQ(s.runs[0].start, 0u);
  EXPECT_EQ(s.runs[0].end, 20u);
  EXPECT_EQ(x.hidden, (std::vector<ByteSpan>{{3, 6}, {8, 11}, {12, 15}, {17, 20}}));
  EXPECT_EQ(text_for_range(s, 0, 20), "ab cd ef") << "the controls never appear in copies";
}

TEST(WrapIsolates, SkipsWrappedAndOverlappingSpans) {
  TextSpec wrapped = text_spec_of("a\u2068bc\u2069");
  // The opening control fills bytes 1 to 3, so 4..6 is exactly the "bc" already between controls,
  // and a second pair is not added.
  extras_mut(wrapped).inline_spans = {inline_span(4, 6)};
  wrap_isolates(wrapped);
  EXPECT_EQ(wrapped.text, "a\u2068bc\u2069");

  TextSpec overlapping = text_spec_of("abcdef");
  extras_mut(overlapping).inline_spans = {inline_span(0, 3), inline_span(2, 4), inline_span(3, 5)};
  wrap_isolates(overlapping);
  EXPECT_EQ(overlapping.text, "\u2068abc\u2069\u2068de\u2069f")
      << "the second overlaps the first; the third only touches it";

  TextSpec requested = text_spec_of("abc");
  // A right-to-left request opens with U+2067 in place of U+2068 and closes with the same U+2069.
  // The list is empty afterwards; its offsets belong to the text before the controls went in.
  extras_mut(requested).isolate_requests = {{1, 2, IsolateKind::RightToLeft}};
  wrap_isolates(requested);
  EXPECT_EQ(requested.text, "a\u2067b\u2069c");
  EXPECT_TRUE((*requested.extras)->isolate_requests.empty());
}

TEST(RemapForIsolates, RangesInsideStayInsideTheControls) {
  std::vector<IsolateRequest> w{{2, 4, IsolateKind::FirstStrong}};
  // A range equal to the wrapped one moves by the opening control's three bytes only, to 5..7. One
  // reaching past it, 0..6, grows by both controls to 0..12, and one that ends before it stays
  // put.
  EXPECT_EQ(remap_for_isolates(w, 2, 4), (std::pair<std::uint32_t, std::uint32_t>{5, 7}));
  EXPECT_EQ(remap_for_isolates(w, 0, 6), (std::pair<std::uint32_t, std::uint32_t>{0, 12}));
  EXPECT_EQ(remap_for_isolates(w, 0, 1), (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
}

TEST(PrepareTextRuns, LowerCasingDottedCapitalIKeepsTheSource) {
  TextSpec s = text_spec_of("\u0130x");  // İx
  s.case_transform = CaseTransform::Lower;
  // The source is three bytes, two for the capital and one for x. Lower case makes it four: i, a
  // two-byte combining dot, and x. Offsets given to text_for_range count in the new text, so 0..3
  // covers the i with its dot and gives back the one capital.
  s.runs = {run(0, 3)};
  prepare_text_runs(s);
  EXPECT_EQ(s.text, "i\u0307x");
  EXPECT_EQ(s.runs[0].end, 4u) << "a run ending after İ moves by one byte";
  EXPECT_EQ(text_for_range(s, 0, 3), "\u0130");
  EXPECT_EQ(text_for_range(s, 0, 4), "\u0130x");
}

TEST(PrepareTextRuns, UpperCasedTextCopiesItsSource) {
  TextSpec s = text_spec_of("straße");
  s.case_transform = CaseTransform::Upper;
  prepare_text_runs(s);
  EXPECT_EQ(s.text, "STRASSE");
  // Both texts are seven bytes long, since ß takes two bytes just as SS does, so it is the content
  // that shows the source being copied.
  EXPECT_EQ(text_for_range(s, 0, s.text.size()), "straße");
  EXPECT_EQ(html_for_range(s, 0, s.text.size()), "straße");
}

TEST(PrepareTextRuns, StyleSpanEdgesSplitRuns) {
  TextSpec s = text_spec_of("abcdefgh");
  s.runs = {run(0, 8)};
  // The spans are out of order, overlap, and one ends past the run. Their edges inside 0..8 are 2,
  // 3 and 5, which cut the run into 0..2, 2..3, 3..5 and 5..8; the edge at 12 cuts nothing.
  extras_mut(s).style_spans = {{Color{}, 2, 5}, {Color{}, 5, 12}, {Color{}, 0, 3}};
  prepare_text_runs(s);
  ASSERT_EQ(s.runs.size(), 4u);
  EXPECT_EQ(s.runs[1].start, 2u);
  EXPECT_EQ(s.runs[2].start, 3u);
  EXPECT_EQ(s.runs[3].start, 5u);
  EXPECT_EQ(s.runs[3].end, 8u);
}

TEST(ComputeLayoutKey, AutomaticDirectionSaltsByTheFirstStrongCharacter) {
  auto key = [](std::string text, DirectionSource mode, std::uint8_t rtl) {
    TextSpec s = text_spec_of(std::move(text));
    s.direction = mode;
    s.rtl = rtl;
    compute_layout_key(s, 2.0f);
    EXPECT_EQ(s.key_valid, 1);
    EXPECT_EQ(s.key_scale, 2.0f);
    TextSpec plain = s;
    plain.direction = DirectionSource::Unspecified;
    compute_layout_key(plain, 2.0f);
    // The two specs differ only in their direction source, so the XOR cancels what their keys
    // share and leaves the salt.
    return s.layout_key ^ plain.layout_key;
  };
  // With FirstStrong the text's first strong character decides, and rtl counts only when there is
  // none, as in "123". With Explicit, rtl decides and the text is not consulted.
  EXPECT_EQ(key("hello", DirectionSource::FirstStrong, 1), kLeftToRightSalt);
  EXPECT_EQ(key("שלום", DirectionSource::FirstStrong, 0), kRightToLeftSalt);
  EXPECT_EQ(key("123", DirectionSource::FirstStrong, 1), kRightToLeftSalt);
  EXPECT_EQ(key("123", DirectionSource::FirstStrong, 0), kLeftToRightSalt);
  EXPECT_EQ(key("hello", DirectionSource::Explicit, 1), kRightToLeftSalt);
}

// Texts keyed one after another, each differing from the one before in one
// shaping field, the scale or the text, get the key their own style and
// scale give, whichever text was keyed before them.
TEST(ComputeLayoutKey, EachTextKeyedByItsOwnStyle) {
  struct Case {
    std::string text;
    std::uint64_t family;
    float size;
    float weight;
    std::uint8_t italic;
    float scale;
  } cases[] = {
      {"Ahri", 0, 13.0f, 400.0f, 0, 1.0f}, {"Ahri", 0, 14.0f, 400.0f, 0, 1.0f},
      {"Ahri", 0, 14.0f, 700.0f, 0, 1.0f}, {"Ahri", 0, 14.0f, 700.0f, 1, 1.0f},
      {"Ahri", 0, 14.0f, 700.0f, 1, 2.0f}, {"Ahri", 3, 14.0f, 700.0f, 1, 2.0f},
      {"Zed", 3, 14.0f, 700.0f, 1, 2.0f},  {"Ahri", 0, 13.0f, 400.0f, 0, 1.0f},
      {"Ahri", 0, -0.0f, 400.0f, 0, 1.0f}, {"Ahri", 0, 0.0f, 400.0f, 0, 1.0f},
  };
  std::vector<std::uint64_t> keys;
  // The second pass keys the first text right after the last one, so every case is also met with a
  // different predecessor or a warm start. The comparison of pairs below reads only the first
  // pass's keys, at the front of the list.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      TextSpec s = text_spec_of(c.text);
      s.style.family = c.family;
      s.style.size = c.size;
      s.style.weight = c.weight;
      s.italic = c.italic;
      compute_layout_key(s, c.scale);
      EXPECT_EQ(s.layout_key,
                hash_text_layout_key(s.text, s.runs, shaping_style(s), c.scale, false, {}))
          << c.text << " " << c.size << " " << c.weight;
      keys.push_back(s.layout_key);
    }
  }
  // Only the text keyed again in the first style shares a key.
  const auto tie = [](const Case& c) {
    return std::tie(c.text, c.family, c.size, c.weight, c.italic, c.scale);
  };
  const std::size_t n = std::size(cases);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      // Negative and positive zero compare equal as floats, yet their keys differ, so the sign is
      // compared as well. Among these cases only the first and the eighth agree in everything.
      const bool same = tie(cases[i]) == tie(cases[j]) &&
                        std::signbit(cases[i].size) == std::signbit(cases[j].size);
      EXPECT_EQ(keys[i] == keys[j], same) << i << " " << j;
    }
  }
}

}  // namespace
}  // namespace tarn
