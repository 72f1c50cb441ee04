// Texts built from the input and edited step by step, as typing edits a
// field: every layout built from the one before equals a fresh build of
// the same text, run for run, cluster for cluster and glyph for glyph; and
// each one's lines, broken at one width the input picks, stand at another
// exactly when breaking them there again ends every line where it ended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "platform/textlayout/builder.h"
#include "platform/textlayout/font_collection.h"
#include "platform/textlayout/line_break.h"

namespace {

using namespace textlayout;

// Pieces with kerning, ligatures, contextual forms, marks, both directions
// and conjuncts, so that edits land next to every kind of shaping context.
constexpr const char* kPieces[] = {"a",
                                   "f",
                                   "i",
                                   "fi",
                                   "ffl",
                                   " ",
                                   "AV",
                                   "To",
                                   "e\xCC\x81",
                                   "\xCC\x81",
                                   "\xD7\x90",
                                   "\xD9\x84",
                                   "\xD8\xA7",
                                   "\xD9\x85",
                                   "\xD9\x80",
                                   "\xE0\xA4\x95",
                                   "\xE0\xA5\x8D",
                                   "\xE0\xA4\xB7",
                                   "->",
                                   "1",
                                   "\xE2\x80\x8F",
                                   "\xE2\x80\x8D",
                                   "\n",
                                   "\t"};
constexpr std::size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);

const FontCollection& fonts() {
  static const std::unique_ptr<FontCollection> collection = [] {
    auto c = std::make_unique<FontCollection>();
    for (const char* file : {"/usr/share/fonts/opentype/inter/Inter-Regular.otf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"})
      c->register_file(file);
    return c;
  }();
  return *collection;
}

Layout build(std::string_view text, const Layout* previous, LayoutContext& context) {
  RangedBuilder builder(text, 1.25f, Direction::Auto);
  builder.push_default(
      prop::Families{std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
          "Inter", "DejaVu Sans", "Noto Sans Arabic", "Noto Sans Devanagari"})});
  builder.push_default(prop::FontSize{14});
  builder.push(prop::Weight{700}, 3, 7);
  return builder.build(context, fonts(), previous);
}

bool same(const Layout& a, const Layout& b) {
  if (a.rtl != b.rtl || a.coords != b.coords || a.fonts.size() != b.fonts.size() ||
      a.runs.size() != b.runs.size() || a.clusters.size() != b.clusters.size() ||
      a.glyphs.size() != b.glyphs.size())
    return false;
  for (std::size_t i = 0; i < a.runs.size(); ++i) {
    const Run &x = a.runs[i], &y = b.runs[i];
    if (x.font != y.font || x.text != y.text || x.clusters != y.clusters ||
        x.bidi_level != y.bidi_level || x.style != y.style || x.script != y.script)
      return false;
  }
  for (std::size_t i = 0; i < a.clusters.size(); ++i) {
    const Cluster &x = a.clusters[i], &y = b.clusters[i];
    if (x.text != y.text || x.glyphs != y.glyphs || x.advance != y.advance || x.run != y.run ||
        x.break_after != y.break_after || x.cut_safe != y.cut_safe)
      return false;
  }
  for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
    const Glyph &x = a.glyphs[i], &y = b.glyphs[i];
    if (x.id != y.id || x.advance != y.advance || x.x_offset != y.x_offset ||
        x.y_offset != y.y_offset)
      return false;
  }
  return true;
}

bool same_line_ends(const Layout& a, const Layout& b) {
  if (a.lines.size() != b.lines.size()) return false;
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    if (a.lines[i].text != b.lines[i].text || a.lines[i].break_reason != b.lines[i].break_reason)
      return false;
  }
  return true;
}

// Widths of up to about a dozen clusters, and no wrapping at all.
float width_from(std::uint8_t byte) {
  return byte == 255 ? kUnbounded : static_cast<float>(byte) * 0.75f;
}

void check_lines_stand(const Layout& layout, std::uint8_t first, std::uint8_t second) {
  Layout broken = layout;
  break_all_lines(broken, width_from(first));
  Layout again = broken;
  break_all_lines(again, width_from(second));
  if (lines_stand_at(broken, width_from(second)) != same_line_ends(broken, again)) std::abort();
}

// The character boundary at or before `at`.
std::size_t boundary(const std::string& text, std::size_t at) {
  at = std::min(at, text.size());
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
    --at;
  return at;
}

// One walk of edits from `text`, each built from the layout before in the
// context that built that layout, as a field's typing does, and checked
// against a build in a context of its own.
void walk(std::string text, const std::uint8_t* data, std::size_t size) {
  LayoutContext context;
  Layout last = build(text, nullptr, context);
  for (std::size_t i = 0; i + 2 < size && i < 3 * 64; i += 3) {
    const std::size_t at = boundary(text, data[i] * text.size() / 255);
    const std::uint8_t op = data[i + 1];
    if (op < 64 && at < text.size()) {
      text.erase(at, boundary(text, at + 1 + op % 4) - at);
    } else if (op < 96) {
      // Raw bytes from the input, made well formed as typed text is.
      text.insert(
          at, base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(data + i + 2), 1)));
    } else {
      text.insert(at, kPieces[data[i + 2] % kPieceCount]);
    }
    Layout next = build(text, &last, context);
    LayoutContext fresh;
    if (!same(next, build(text, nullptr, fresh))) std::abort();
    check_lines_stand(next, data[i], data[i + 2]);
    last = std::move(next);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  walk("office AVATAR \xD9\x84\xD8\xA7\xD9\x85 \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", data, size);
  // Left to right throughout until an edit brings a right-to-left
  // character, so that the characters are found again around each edit.
  walk("office AVATAR \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7 To", data, size);
  return 0;
}
