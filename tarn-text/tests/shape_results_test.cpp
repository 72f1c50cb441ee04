// Whole shaping results pinned bit for bit: the itemising, bidi, fallback,
// shaping and breaking of each text must give the same glyph ids, offsets,
// advances, clusters, runs and lines however the work inside is arranged.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "tarn-core/first_frame_signal.h"
#include "tarn-text/context.h"
#include "tarn-text/segmenter/icu.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// FNV-1a over every field of the layout that a caller can see; fonts by
// family name and face index, since data ids count registrations.
class Digest {
 public:
  // Takes the value from its low byte up by shifting, so the digest is the same whatever the byte
  // order of the machine. The other overloads all end up here, so eight bytes go in per value even
  // when its type is narrower.
  void add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      // The byte goes in before the multiplication, which is what makes this FNV-1a and not FNV-1.
      // The product wraps modulo 2^64, as unsigned arithmetic does.
      hash_ = (hash_ ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
    }
  }
  // Hashes the bit pattern, so 0.0 and -0.0 count as different and no rounding tolerance exists.
  // Callers widen integers to uint64_t themselves, because a plain uint32_t argument would convert
  // equally well to uint64_t and to float and the call would be ambiguous.
  void add(float v) { add(uint64_t{std::bit_cast<uint32_t>(v)}); }
  // The presence flag goes first, so an absent value differs from a present zero: absent adds the
  // single word 0, while 0.0f adds the words 1 and 0.
  void add(std::optional<float> v) {
    add(uint64_t{v.has_value()});
    if (v) add(*v);
  }
  // The length goes first, so that neighbouring strings cannot trade characters: "ab" then "c"
  // hashes differently from "a" then "bc".
  void add(std::string_view s) {
    add(uint64_t{s.size()});
    for (char c : s)
      add(uint64_t{static_cast<unsigned char>(c)});
  }
  void add(textlayout::Range r) {
    add(uint64_t{r.start});
    add(uint64_t{r.end});
  }
  [[nodiscard]] uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Adds the fonts, the variation coordinates and the runs. The order of the calls is part of every
// pinned digest, so adding, removing or moving one here or in the two functions below means
// pinning all cases anew.
void add_runs(Digest& d, const textlayout::Layout& layout, const textlayout::FontCollection& fc) {
  for (const textlayout::FontRecord& font : layout.fonts) {
    // The id means something only in the collection that shaped the layout, so that same
    // collection has to be passed in. A record whose face is not found there is hashed as "?" and
    // does not stop the test.
    std::optional<uint32_t> face = fc.find_face(font.font_id, font.face_index);
    d.add(face ? std::string_view(fc.family(fc.face(*face).family)->name) : "?");
    d.add(uint64_t{font.face_index});
    d.add(uint64_t{font.units_per_em});
  }
  // The cast extends the sign, so a coordinate of -1 enters as eight bytes of 0xFF. Brace
  // initialisation, as used for the unsigned fields, would reject the signed type as narrowing.
  for (int16_t c : layout.coords)
    d.add(static_cast<uint64_t>(c));
  for (const textlayout::Run& run : layout.runs) {
    d.add(uint64_t{run.font});
    d.add(run.font_size);
    d.add(run.coords);
    d.add(uint64_t{run.synthetic_oblique});
    d.add(run.text);
    d.add(run.clusters);
    d.add(uint64_t{run.bidi_level});
    d.add(uint64_t{run.style});
    const textlayout::RunMetrics& m = run.metrics;
    for (float v : {m.ascent, m.descent, m.leading, m.strikethrough_offset, m.strikethrough_size})
      d.add(v);
    // The loop variable stays optional so that a metric the font does not give is hashed as absent
    // instead of being read.
    for (std::optional<float> v : {m.cap_height, m.underline_offset, m.underline_size})
      d.add(v);
  }
}

void add_glyphs(Digest& d, const textlayout::Layout& layout) {
  for (const textlayout::Cluster& c : layout.clusters) {
    d.add(c.text);
    d.add(c.advance);
    d.add(c.glyphs);
    d.add(uint64_t{c.run});
    d.add(static_cast<uint64_t>(c.break_after));
    // Shifts bind tighter than the bitwise or, so the flags take bits 0, 1 and 2 of one word: a
    // cluster with whitespace and space set but no hard break adds 5.
    d.add(uint64_t{c.whitespace} | uint64_t{c.hard_break} << 1 | uint64_t{c.space} << 2);
  }
  for (const textlayout::Glyph& g : layout.glyphs) {
    d.add(uint64_t{g.id});
    d.add(g.x_offset);
    d.add(g.y_offset);
    d.add(g.advance);
  }
}

// Adds the lines, then the items they refer to by range, then the totals of the whole layout.
// Positions are compared exactly, so even a change in the last bit of an offset shows up.
void add_lines(Digest& d, const textlayout::Layout& layout) {
  for (const textlayout::Line& line : layout.lines) {
    d.add(line.items);
    d.add(line.text);
    for (float v : {line.metrics.ascent, line.metrics.descent, line.metrics.top,
                    line.metrics.baseline, line.metrics.bottom, line.offset, line.indent,
                    line.advance, line.trailing_whitespace, line.max_width, line.justify_extra})
      d.add(v);
    d.add(uint64_t{line.trailing_start});
    d.add(uint64_t{line.justify_opportunities});
    d.add(uint64_t{line.align_applies});
    d.add(static_cast<uint64_t>(line.break_reason));
  }
  for (const textlayout::LineItem& item : layout.line_items) {
    d.add(static_cast<uint64_t>(item.kind));
    d.add(uint64_t{item.index});
    d.add(item.clusters);
    d.add(item.x);
    d.add(item.advance);
    d.add(uint64_t{item.bidi_level});
  }
  for (float v : {layout.width, layout.full_width, layout.height})
    d.add(v);
  d.add(uint64_t{layout.rtl});
}

// Folds the whole layout into one number. It can tell that something differs but not what, so
// after a mismatch the way to find the field is to compare the parts separately.
uint64_t digest(const textlayout::Layout& layout, const textlayout::FontCollection& fonts) {
  Digest d;
  d.add(layout.text);
  add_runs(d, layout, fonts);
  add_glyphs(d, layout);
  add_lines(d, layout);
  return d.value();
}

// One text with its expected result. The name also becomes part of the test's name, so it must be
// unique and made of letters, digits and underscores.
struct ShapeCase {
  const char* name;
  const char* text;
  TextDirection direction;
  std::vector<TextSpan> spans;
  // Redundant with the digest, but it gives a readable number when the breaking changes.
  size_t lines;
  uint64_t digest;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const ShapeCase& c, std::ostream* out) {
  *out << c.name;
}

// Offsets count bytes of the UTF-8 text and the end is exclusive: in "Plain bold code", bold(6,
// 10) covers exactly the word "bold".
TextSpan bold(uint32_t start, uint32_t end) {
  TextSpan span;
  span.start = start;
  span.end = end;
  span.weight = 700;
  return span;
}

TextSpan monospace(uint32_t start, uint32_t end) {
  TextSpan span;
  span.start = start;
  span.end = end;
  span.monospace = true;
  return span;
}

constexpr TextDirection kAuto = TextDirection::Unspecified;

const std::vector<ShapeCase>& cases() {
  static const std::vector<ShapeCase> table = {
      {"latin",
       "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs.",
       kAuto,
       {},
       6,
       0x9a4427be075abe45ull},
      {"arabic",
       "مرحبا بالعالم، هذه فقرة قصيرة باللغة العربية لاختبار التشكيل",
       kAuto,
       {},
       4,
       0x695691afd56f399bull},
      {"hebrew_with_digits",
       "שלום עולם 2024, זוהי פסקה קצרה בעברית",
       kAuto,
       {},
       3,
       0x76b1c4f114cac8c8ull},
      {"devanagari",
       "नमस्ते दुनिया, यह पाठ इंजन की जाँच के लिए हिंदी में है",
       kAuto,
       {},
       3,
       0x3a9d673c373c5860ull},
      {"thai", "สวัสดีชาวโลก นี่คือย่อหน้าสั้นๆ ภาษาไทยสำหรับทดสอบ", kAuto, {}, 3, 0xa368d5f9a344fab8ull},
      {"japanese",
       "日本語のテキストを使って、行の折り返しと文字の配置を確かめる。",
       kAuto,
       {},
       4,
       0xefda8782f7db9b36ull},
      {"arabic_digits_in_latin",
       "Total ١٢٣ items and 45 more",
       kAuto,
       {},
       2,
       0xc39a5d957982b307ull},
      {"embedding_in_latin", "abc \u202Bdef ghi\u202C jkl", kAuto, {}, 1, 0x24ed1e4ab7d40806ull},
      {"override_in_latin", "abc \u202Edef\u202C ghi", kAuto, {}, 1, 0xbb4360d02b125f00ull},
      {"isolate_in_latin",
       "see \u2067quoted\u2069 here and \u2068first\u2069",
       kAuto,
       {},
       2,
       0xb36e0596ed05ae0ull},
      {"left_to_right_mark", "a\u200Eb\u200Fc", kAuto, {}, 1, 0xdb74765087423001ull},
      {"latin_forced_right_to_left",
       "Hello, world 12",
       TextDirection::RightToLeft,
       {},
       1,
       0x5b521891c9cac9f0ull},
      {"hebrew_forced_left_to_right",
       "שלום עולם",
       TextDirection::LeftToRight,
       {},
       1,
       0x4f842c106a0a38e3ull},
      {"mixed_latin_hebrew",
       "Read שלום עולם then (more) text",
       kAuto,
       {},
       2,
       0xce61f0d63c087992ull},
      {"emoji_and_flags",
       "Emoji 👍🏽 👨‍👩‍👧 and flags 🇯🇵🇩🇪 1️⃣ done",
       kAuto,
       {},
       3,
       0xfc9990aae6016257ull},
      {"hard_breaks_and_tabs",
       "one\ttwo\nthree\u2028four\r\nfive",
       kAuto,
       {},
       5,
       0xcb252c1105287f4full},
      {"math_and_symbols", "∑ x² ≤ ∞ → ✓ ★ ½", kAuto, {}, 2, 0x799260f0da986f64ull},
      {"combining_marks", "e\u0301 a\u0308 o\u0302\u0323", kAuto, {}, 1, 0x5f88a7fca19bdd2eull},
      {"bold_and_monospace_spans",
       "Plain bold code and עברית",
       kAuto,
       {bold(6, 10), monospace(11, 15)},
       2,
       0xfeaac4a0a10d6459ull},
      {"empty", "", kAuto, {}, 0, 0x40d69e0cf0f65c45ull},
      {"ill_formed_utf8",
       "ab\xC3(\xE2\x82 x\xED\xA0\x80y \x80z \xF0\x9F",
       kAuto,
       {},
       3,
       0x44d95938fe6d8718ull},
      {"arabic_letter_mark", "abc\u061Cdef 12", kAuto, {}, 1, 0x39faaaa95835a353ull},
      {"digits_only", "123 456,78", kAuto, {}, 1, 0x31eccee6b036d007ull},
  };
  return table;
}

class ShapeResults : public ::testing::TestWithParam<ShapeCase> {};

// Shapes one text in a fresh context and compares it with its pin. The font folder is set up
// before the context is created, so that the context finds the test's fonts and not whatever the
// machine has.
TEST_P(ShapeResults, MatchThePinnedLayout) {
  testing::use_private_font_folder();
  // Dictionary word breaks take part from the start, not after a warm-up
  // that may or may not have finished.
  signal_first_frame_shown();
  run_icu_warmup();
  // A context of its own, so that no other case's fallback fonts are loaded.
  std::unique_ptr<TextContext> cx = TextContext::create({}, "Inter", "ui-monospace");
  const ShapeCase& c = GetParam();
  ShapeRequest request;
  request.text = c.text;
  request.spans = c.spans;
  // Size, scale and width belong to the pins as much as the texts do: changing one of them
  // invalidates the digests. At this width the longer texts wrap, the Latin one to six lines.
  request.style.font_size = 15;
  request.scale = 1.5f;
  request.max_width = 180.0f;
  request.direction = c.direction;
  request.cache_mode = CacheMode::Bypass;
  TextLayout layout = cx->shape(request);
  // Both checks are EXPECT, so a wrong line count does not hide the digest. The message prints the
  // new digest in hex, the form the table uses, ready to be pinned after an intended change.
  EXPECT_EQ(layout->lines.size(), c.lines);
  EXPECT_EQ(digest(*layout, cx->fonts.collection), c.digest)
      << std::hex << digest(*layout, cx->fonts.collection);
}

// Names each instance after its case, for example Texts/ShapeResults.MatchThePinnedLayout/latin,
// so that a single text can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Texts, ShapeResults, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn
