/*
 * Builds a fixed list scene straight as instance records, with every position computed by hand, so
 * the same arguments give the same frame. Each part takes its defaults from record() and then
 * overrides the few fields it needs; the rows also swap the unbounded clip for the list's. Glyph
 * quads and the atlas page share one grid of slots 8 texels apart, so a change of that pitch has
 * to be made in both.
 */
#include "bench/history_frame.h"

#include <cstdint>
#include <vector>

#include "tarn-core/color.h"

namespace bench {

using namespace tarn;

namespace {

constexpr float kRowHeight = 72;
constexpr float kListTop = 72;
constexpr uint32_t kPageSide = 2048;

Vec4 grey(float v, float a = 1) {
  return srgb_encode_color({v, v, v, a}, 1, true);
}

}  // namespace

// The fill is stored as given, so callers encode the colour first, as grey() does.
Instance record(float kind, Vec4 rect, Vec4 fill, float radius) {
  Instance r;
  r.rect = rect;
  r.fill = fill;
  r.radii = Vec4{radius, radius, radius, radius};
  r.params = Vec4{0, kind, 0, 1};
  r.clip = kUnboundedClip;
  return r;
}

namespace {

// The character counts of the tree's LCG, title then subtitle per row.
std::vector<int> text_lengths(int rows) {
  std::vector<int> lengths;
  uint32_t s = 1;
  for (int i = 0; i < 2 * rows; ++i) {
    s = s * 1664525u + 1013904223u;
    // Lengths run from 6 to 40. For row 0's title s >> 16 is 15496, and 15496 % 35 = 26 gives 32
    // characters.
    lengths.push_back(6 + int((s >> 16) % 35));
  }
  return lengths;
}

}  // namespace

const Vec4 kClear = srgb_encode_color({0.96f, 0.96f, 0.97f, 1}, 1, true);

std::vector<uint8_t> glyph_page() {
  std::vector<uint8_t> page(size_t{kPageSide} * kPageSide, 0);
  for (uint32_t slot = 0; slot < kGlyphSlots; ++slot) {
    for (uint32_t y = 0; y < kGlyphH; ++y) {
      for (uint32_t x = 0; x < kGlyphW; ++x) {
        const bool stem = x == 1 + slot % 3 || x == 5 || y == 6 + slot % 4;
        page[y * kPageSide + 8 * slot + x] = stem ? 230 : (x + y + slot) % 3 == 0 ? 60 : 0;
      }
    }
  }
  return page;
}

std::vector<Instance> history_frame(float scroll, bool hover) {
  std::vector<Instance> out;
  for (int i = 0; i < 4; ++i) {
    out.push_back(record(0, {16.0f + 172.0f * i, 24, 160, 40}, grey(0.85f), 6));
  }
  const Vec4 list_clip{16, kListTop, 1184, 784};
  const std::vector<int> lengths = text_lengths(12);
  for (int row = 0; row < 12; ++row) {
    const float y = kListTop + kRowHeight * row - scroll;
    std::vector<Instance> items;
    Instance shadow = record(1, {18, y + 4, 1164, 66}, grey(0, 0.25f), 8);
    shadow.params.z = 3;
    items.push_back(shadow);
    // gpu_render_bench.cpp finds the cards by this exact width of 1168; the shadow's 1164 keeps it
    // out of that count.
    items.push_back(record(0, {16, y + 2, 1168, 68}, grey(1), 8));
    items.push_back(
        record(0, {28, y + 12, 48, 48}, srgb_encode_color({0.3f, 0.4f, 0.7f, 1}, 1, true), 24));
    for (int line = 0; line < 2; ++line) {
      const int chars = lengths[size_t(2 * row + line)];
      for (int c = 0; c < chars; ++c) {
        Instance glyph = record(
            2, {84.0f + float(kGlyphW * c), y + 16 + 20.0f * line, kGlyphW, kGlyphH}, grey(0.1f));
        // Text: a different atlas glyph per character, as real text has.
        glyph.uv = Vec4{float(8 * ((row * 31 + line * 17 + c * 7) % kGlyphSlots)), 0, 0, 0};
        items.push_back(glyph);
      }
    }
    for (int s = 0; s < 3; ++s)
      items.push_back(record(0, {1048, y + 18 + 14.0f * s, 56, 12}, grey(0.8f), 3));
    Instance button = record(
        0, {1140, y + 20, 32, 32},
        hover && row == 3 ? srgb_encode_color({0.2f, 0.5f, 0.9f, 1}, 1, true) : grey(0.9f), 6);
    button.params.x = 1;
    button.border = grey(0.6f);
    items.push_back(button);
    for (Instance& r : items)
      r.clip = list_clip;
    out.insert(out.end(), items.begin(), items.end());
  }
  return out;
}

}  // namespace bench
