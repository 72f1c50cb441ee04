#include "tarn-text/outline/build.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace tarn {
namespace {

PathElement move(double x, double y) {
  return {PathVerb::MoveTo, {{{x, y}}}};
}
PathElement line(double x, double y) {
  return {PathVerb::LineTo, {{{x, y}}}};
}
PathElement quad(double cx, double cy, double x, double y) {
  return {PathVerb::QuadTo, {{{cx, cy}, {x, y}}}};
}
PathElement cubic(double ax, double ay, double bx, double by, double x, double y) {
  return {PathVerb::CubicTo, {{{ax, ay}, {bx, by}, {x, y}}}};
}
PathElement close() {
  return {PathVerb::Close, {}};
}

std::vector<PathElement> rectangle(double x0, double y0, double x1, double y1, bool clockwise) {
  if (clockwise) return {move(x0, y0), line(x0, y1), line(x1, y1), line(x1, y0), close()};
  return {move(x0, y0), line(x1, y0), line(x1, y1), line(x0, y1), close()};
}

float f(uint32_t w) {
  return std::bit_cast<float>(w);
}

struct Piece {
  float x0, y0, x1, y1, x2, y2;
  uint32_t code;
  float right;
};

std::vector<Piece> band_pieces(const OutlineRecord& r, uint32_t band) {
  const OutlineTexel& entry = r.texels[r.texels[0].words[0] + band];
  std::vector<Piece> out;
  for (uint32_t k = 0; k < entry.words[1]; ++k) {
    const OutlineTexel& a = r.texels[entry.words[0] + 2 * k];
    const OutlineTexel& b = r.texels[entry.words[0] + 2 * k + 1];
    out.push_back({f(a.words[0]), f(a.words[1]), f(a.words[2]), f(a.words[3]), f(b.words[0]),
                   f(b.words[1]), b.words[2], f(b.words[3])});
  }
  return out;
}

size_t piece_count(const OutlineRecord& r) {
  size_t n = 0;
  for (uint32_t b = 0; b < r.texels[0].words[1]; ++b)
    n += r.texels[1 + b].words[1];
  return n;
}

// The vertical sides survive, the horizontal ones are dropped, and a
// connector joins every change of move; a clockwise square is turned so
// that its right side goes up and moves right.
TEST(BuildOutlineRecord, RectangleKeepsItsSidesAndFourConnectors) {
  for (const bool clockwise : {false, true}) {
    const auto record =
        build_outline_record_from_path(rectangle(0, 0, 10, 20, clockwise), 1.0, 0.0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bounds, (OutlineBounds{0, 0, 10, 20}));
    EXPECT_EQ(record->texels[0].words[0], 1u);
    EXPECT_EQ(record->texels[0].words[1], 1u);
    EXPECT_EQ(f(record->texels[0].words[3]), 0.0f);
    const std::vector<Piece> pieces = band_pieces(*record, 0);
    int sides = 0, connectors = 0;
    for (const Piece& p : pieces) {
      if ((p.code & kPieceConnector) != 0) {
        ++connectors;
        continue;
      }
      ++sides;
      const bool up = p.y2 > p.y0;
      // Up: x move +1 (stored 2); down: −1 (stored 0); vertical: y move 1.
      EXPECT_EQ(p.code & 3, up ? 2u : 0u);
      EXPECT_EQ((p.code >> 2) & 3, 1u);
      EXPECT_EQ(p.x0, up ? 10.0f : 0.0f);
    }
    EXPECT_EQ(sides, 2);
    EXPECT_EQ(connectors, 4);
  }
}

// One band up to 10 pieces, then one per 10 pieces, at most 64.
TEST(BuildOutlineRecord, BandsByPieceCount) {
  // n teeth: per tooth a rising and a falling side and four connectors
  // (the dropped runs have moves of their own), one more where the closing
  // run meets the last bottom run: 6n + 1 pieces.
  auto teeth = [](int n) {
    std::vector<PathElement> p{move(0, 0)};
    for (int i = 0; i < n; ++i) {
      p.push_back(line(2 * i, 5));
      p.push_back(line(2 * i + 1, 5));
      p.push_back(line(2 * i + 1, 0));
      p.push_back(line(2 * i + 2, 0));
    }
    p.push_back(close());
    return p;
  };
  struct Case {
    int teeth;
    uint32_t bands;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 3}, Case{200, 64}}) {
    const auto record = build_outline_record_from_path(teeth(c.teeth), 1, 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->texels[0].words[1], c.bands) << c.teeth;
    if (c.bands == 1) {
      EXPECT_EQ(piece_count(*record), 7u);
      EXPECT_EQ(f(record->texels[0].words[3]), 0.0f);
    } else {
      EXPECT_FLOAT_EQ(f(record->texels[0].words[3]), static_cast<float>(c.bands) / 5);
    }
  }
}

TEST(BuildOutlineRecord, MonotoneSplits) {
  struct Case {
    const char* name;
    std::vector<PathElement> path;
    size_t curved_pieces;  // non-connector pieces
  };
  const std::vector<Case> cases = {
      // x peaks inside (0, 1): two pieces of opposite x direction, and the
      // closing side.
      {"arch in x", {move(0, 0), quad(10, 5, 0, 10), close()}, 3},
      // x and y both turn inside: three pieces, plus the closing line.
      {"turning twice", {move(0, 0), quad(10, 10, 0, 4), close()}, 4},
      // A cubic that is a quadratic in disguise becomes one quadratic.
      {"cubic as quadratic", {move(0, 0), cubic(2, 4, 4, 4, 6, 0), line(6, -1), close()}, 4},
  };
  for (const Case& c : cases) {
    const auto record = build_outline_record_from_path(c.path, 1, 0);
    ASSERT_TRUE(record) << c.name;
    size_t curved = 0;
    for (const Piece& p : band_pieces(*record, 0)) {
      if ((p.code & kPieceConnector) != 0) continue;
      ++curved;
      // Monotone: the control lies between the ends in x and in y.
      EXPECT_GE(p.x1, std::min(p.x0, p.x2) - 1e-4f) << c.name;
      EXPECT_LE(p.x1, std::max(p.x0, p.x2) + 1e-4f) << c.name;
      EXPECT_GE(p.y1, std::min(p.y0, p.y2) - 1e-4f) << c.name;
      EXPECT_LE(p.y1, std::max(p.y0, p.y2) + 1e-4f) << c.name;
      EXPECT_EQ(p.right, std::max({p.x0, p.x1, p.x2})) << c.name;
    }
    EXPECT_EQ(curved, c.curved_pieces) << c.name;
  }
}

TEST(BuildOutlineRecord, NothingToDraw) {
  EXPECT_FALSE(build_outline_record_from_path({}, 1, 0));
  EXPECT_FALSE(build_outline_record_from_path(std::vector{move(1, 1), move(2, 2), close()}, 1, 0));
  const double nan = std::nan("");
  EXPECT_FALSE(
      build_outline_record_from_path(std::vector{move(nan, 0), line(1, 1), line(0, 1)}, 1, 0));
}

// Points map to ((x + shear·y)·factor, y·factor), and the verb-list form
// reads the scaler's verb numbers (2 cubic, 3 quadratic).
TEST(BuildOutlineRecord, MapsPointsAndReadsScalerVerbs) {
  const std::vector<uint8_t> verbs{0, 1, 1, 1, 4};
  const std::vector<float> points{0, 0, 10, 0, 10, 20, 0, 20};
  const auto record = build_outline_record({verbs, points}, 2.0, 0.5);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->bounds, (OutlineBounds{0, 0, 40, 40}));
}

// In a busy band the pieces come by right edge, largest first.
TEST(BuildOutlineRecord, BusyBandsAreSortedByRightEdge) {
  std::vector<PathElement> path;
  for (int i = 0; i < 6; ++i) {
    const double x = (i * 7) % 6 * 3;
    const std::vector<PathElement> r = rectangle(x, 0, x + 1, 10, false);
    path.insert(path.end(), r.begin(), r.end());
  }
  const auto record = build_outline_record_from_path(path, 1, 0);
  ASSERT_TRUE(record);
  for (uint32_t b = 0; b < record->texels[0].words[1]; ++b) {
    const std::vector<Piece> pieces = band_pieces(*record, b);
    if (pieces.size() <= 4) continue;
    for (size_t i = 1; i < pieces.size(); ++i)
      EXPECT_GE(pieces[i - 1].right, pieces[i].right);
  }
}

}  // namespace
}  // namespace tarn
