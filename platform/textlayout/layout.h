#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/textlayout/font_data.h"
#include "platform/textlayout/style.h"

namespace textlayout {

inline constexpr float kUnbounded = std::numeric_limits<float>::max();
inline constexpr uint32_t kNoFont = UINT32_MAX;

struct Range {
  uint32_t start = 0;
  uint32_t end = 0;
  [[nodiscard]] uint32_t size() const { return end - start; }
  [[nodiscard]] bool contains(uint32_t i) const { return start <= i && i < end; }
  bool operator==(const Range&) const = default;
};

// A font used by the runs: its shared bytes, id and face index.
struct FontRecord {
  FontDataRef data;
  uint64_t font_id = 0;
  uint32_t face_index = 0;
  uint32_t units_per_em = 0;
};

struct RunMetrics {
  float ascent = 0;
  float descent = 0;
  float leading = 0;
  std::optional<float> cap_height;
  std::optional<float> underline_offset;
  std::optional<float> underline_size;
  float strikethrough_offset = 0;
  float strikethrough_size = 0;
};

enum class BreakAfter : uint8_t { None, Allowed, Mandatory };

struct Cluster {
  Range text;
  float advance = 0;  // device pixels, spacing included
  Range glyphs;       // glyphs in visual order within the cluster
  uint32_t run = 0;
  BreakAfter break_after = BreakAfter::None;
  bool whitespace = false;
  bool hard_break = false;  // a line or paragraph separator
  bool space = false;       // a justification opportunity
  // No glyph of it is unsafe to break at: the text cut at its start
  // shapes into the same glyphs on either side (HarfBuzz's glyph flag).
  bool cut_safe = false;
};

struct Glyph {
  uint32_t id = 0;
  float x_offset = 0;  // from the pen position
  float y_offset = 0;  // y grows downward
  float advance = 0;
};

// One shaped run: one font, one style, one bidi level, logical order.
struct Run {
  uint32_t font = kNoFont;  // index into fonts
  float font_size = 0;
  Range coords;  // normalised variation coordinates in coords
  bool synthetic_oblique = false;
  Range text;
  Range clusters;
  uint8_t bidi_level = 0;
  uint16_t style = 0;
  uint32_t script = 0;  // the ISO 15924 script it was shaped as, a HarfBuzz tag
  RunMetrics metrics;
  [[nodiscard]] bool rtl() const { return (bidi_level & 1) != 0; }
};

struct InlineBox {
  uint64_t id = 0;
  uint32_t index = 0;  // byte offset it stands at
  float width = 0;
  float height = 0;
  std::optional<float> vertical_offset;
};

enum class BreakReason : uint8_t { None, Regular, Explicit, Emergency };

struct LineMetrics {
  float ascent = 0;
  float descent = 0;
  float top = 0;
  float baseline = 0;
  float bottom = 0;
};

struct Line {
  Range items;  // into line_items
  Range text;
  LineMetrics metrics;
  float offset = 0;  // x offset after alignment
  float indent = 0;  // start offset given to the breaker
  float advance = 0;
  float trailing_whitespace = 0;
  uint32_t trailing_start = 0;  // where the trailing whitespace begins
  float max_width = 0;          // the width alignment uses
  float justify_extra = 0;
  uint32_t justify_opportunities = 0;
  bool align_applies = true;
  BreakReason break_reason = BreakReason::None;
  // No pen of the line, glyph or cluster, stands left of the one before it
  // in visual order: a draw may search the line's clusters by pen.
  bool pens_ascending = false;
};

struct LineItem {
  enum class Kind : uint8_t { Run, InlineBox };
  Kind kind = Kind::Run;
  uint32_t index = 0;  // into runs or inline_boxes
  Range clusters;      // for runs: the run's clusters on this line
  float x = 0;         // from the line's content start (after offset and indent)
  float advance = 0;
  uint8_t bidi_level = 0;
};

enum class Alignment : uint8_t { Start = 0, End = 1, Left = 2, Center = 3, Right = 4, Justify = 5 };

// One laid-out paragraph: shaped runs broken into lines. Device pixels, y
// down, origin at the top left of the paragraph box.
struct Layout {
  // First, beside a shared layout's counts: a measure reads its size alone.
  float width = 0;       // widest line without trailing whitespace
  float full_width = 0;  // widest line with it
  float height = 0;
  std::string text;
  float scale = 1;
  bool rtl = false;
  Alignment alignment = Alignment::Start;
  std::vector<FontRecord> fonts;
  std::vector<int16_t> coords;
  std::vector<ResolvedStyle> styles;
  std::vector<InlineBox> inline_boxes;
  std::vector<Run> runs;
  std::vector<Cluster> clusters;
  std::vector<Glyph> glyphs;
  std::vector<Line> lines;
  std::vector<LineItem> line_items;
  // Where a draw puts each cluster's first glyph: its line's offset plus
  // indent plus item x, then every glyph advance and justification space
  // before it in its item in visual order, added one by one in that order,
  // so that a draw starting at any cluster lands on the very pens a draw
  // from the line's start reaches. Set by align; empty until then and
  // again once the lines are broken anew.
  std::vector<float> cluster_pens;
  // How far any glyph's x offset on a line reaches either way of its pen:
  // what a search by pen widens its band by.
  float glyph_reach = 0;

  // The justification space a cluster gets on its line.
  [[nodiscard]] float justify_extra(const Line& line, const Cluster& cluster) const {
    return cluster.space && cluster.text.start < line.trailing_start ? line.justify_extra : 0;
  }
};

// Sets every line's offset from its free space (start and end follow the
// base direction); justify spreads the free space over the spaces of lines
// that a soft break ended. Then places every cluster's pen.
void align(Layout& layout, Alignment alignment);

// The resolved lines of a layout, recomputed after breaking: width,
// full_width and height.
void update_layout_size(Layout& layout);

}  // namespace textlayout
