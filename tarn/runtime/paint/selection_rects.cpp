#include "tarn/runtime/paint/selection_rects.h"

#include <cmath>

#include "base/utf8.h"

namespace tarn {
namespace {

constexpr std::uint64_t kMarkerBytes = 3;

bool on_boundary(std::string_view text, std::uint64_t offset) {
  return offset <= text.size() && base::is_utf8_boundary(text, offset);
}

// A piece bound in the text the layout shows.
std::uint64_t shown_offset(std::uint64_t p, bool piece_end, const ByteSpan& cut) {
  if (p <= cut.start) return p;
  if (p < cut.end) return piece_end ? cut.start + kMarkerBytes : cut.start;
  return p + cut.start + kMarkerBytes - cut.end;
}

Instance selection_box(const SelectionRect& r, const SelectionPlacement& at) {
  // std::round rounds halves away from zero.
  const auto x = [&](double v) {
    return std::round(static_cast<float>(v) * at.scale + at.origin.x);
  };
  const auto y = [&](double v) {
    return std::round(static_cast<float>(v) * at.scale + at.origin.y);
  };
  const float left = x(r.x0);
  const float top = y(r.y0);
  Instance box;
  box.rect = {left, top, x(r.x1) - left, y(r.y1) - top};
  box.fill = at.fill;
  box.params = {0, static_cast<float>(InstanceKind::Box), 0, 1.0f};
  box.clip = at.clip;
  box.fade = pack_clip_fade(at.fade, at.clip);
  return box;
}

void push_piece(DisplayList& list, TextRef layout, std::uint64_t start, std::uint64_t end,
                const std::optional<ByteSpan>& elision, const SelectionPlacement& at) {
  if (elision) {
    start = shown_offset(start, false, *elision);
    end = shown_offset(end, true, *elision);
  }
  for (const SelectionRect& r : paragraphs_selection_rects(layout, start, end))
    list.instances.push_back(selection_box(r, at));
}

}  // namespace

void push_selection_rects(DisplayList& list, TextRef layout, std::string_view text,
                          std::uint64_t start, std::uint64_t end, std::optional<ByteSpan> elision,
                          const SelectionPlacement& placement) {
  if (end < start || !on_boundary(text, start) || !on_boundary(text, end)) return;
  std::uint64_t piece_start = start;
  while (true) {
    const std::size_t feed = text.substr(0, end).find('\n', piece_start);
    const std::uint64_t piece_end = feed == std::string_view::npos ? end : feed;
    std::uint64_t shown_end = piece_end;
    while (shown_end > piece_start && (text[shown_end - 1] == '\r' || text[shown_end - 1] == '\n'))
      --shown_end;
    push_piece(list, layout, piece_start, shown_end, elision, placement);
    if (feed == std::string_view::npos) return;
    piece_start = feed + 1;
  }
}

}  // namespace tarn
