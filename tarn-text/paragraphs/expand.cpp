/*
 * Splits one estimated run back into single paragraphs near the visible band. run_window picks the
 * paragraph indices to open, taking one line height per paragraph; the loop then walks the run's
 * text once, emitting a record per paragraph inside the window and gathering those outside into a
 * leading and a trailing run. Direction and y carry over from one paragraph to the next, so
 * records must be produced in text order.
 */
#include "tarn-text/paragraphs/expand.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fatal.h"
#include "tarn-text/paragraphs/keying.h"

namespace tarn {

namespace {

constexpr int64_t kWindow = 64;

struct Window {
  int64_t start = 0;
  int64_t end = 0;
};

// Centres the window on the band and shifts it inward at the run's ends. With g = 500 and
// paragraphs 100 to 119 visible, pad is 44 and half 22, giving [78, 142), which is 64 paragraphs.
// With 490 to 499 visible, start is held at 436 and end at 500.
Window run_window(double band_top, double band_bottom, double top, double h, int64_t g) {
  auto place = [&](double y) {
    double f = std::floor((y - top) / h);
    // Clamped while still a double, so a band far from the run cannot overflow the integer
    // conversion.
    return std::min<double>(static_cast<double>(g), std::max(0.0, f));
  };
  auto first = static_cast<int64_t>(place(band_top));
  auto last = static_cast<int64_t>(place(band_bottom));
  int64_t end_visible = std::min(last + 1, g);
  int64_t visible = std::max<int64_t>(end_visible - first, 0);
  int64_t pad = std::max<int64_t>(kWindow - visible, 0);
  int64_t half = (pad + 1) / 2;
  int64_t start = std::min(std::max<int64_t>(g - kWindow, 0), std::max<int64_t>(first - half, 0));
  int64_t end = std::min(g, std::max(end_visible + half, start + kWindow));
  return {start, end};
}

// A run being gathered outside the window.
struct OpenRun {
  uint64_t start = 0;
  uint64_t end = 0;
  uint32_t count = 0;
  float width = 0;
};

}  // namespace

std::vector<Paragraph> expand_paragraph_run(const LazyParagraphs& cx, bool wrap, float wrap_width,
                                            std::span<const Paragraph> records, size_t index,
                                            float band_top, float band_bottom) {
  if (index >= records.size()) base::fatal("expand_paragraph_run: run index outside the list");
  const Paragraph& run = records[index];
  std::string_view text = *cx.text;
  if (run.end > text.size() || run.start > run.end)
    base::fatal("expand_paragraph_run: run outside the text");
  const AsciiAdvances& m = *cx.advances;
  const double h = m.line_height;
  const auto g = static_cast<int64_t>(run.count);
  Window window = run_window(band_top, band_bottom, run.top, h, g);

  std::vector<Paragraph> out;
  out.reserve(static_cast<size_t>(window.end - window.start) + 2);
  uint8_t carried = index > 0 ? records[index - 1].direction : cx.base_rtl;
  double y = run.top;
  std::optional<OpenRun> open;
  const auto fits = [&](float w) { return !wrap || wrap_width >= w * 1.03f + 2; };

  auto close_run = [&] {
    Paragraph p(run.layout);
    p.start = open->start;
    p.end = open->end;
    p.width = {open->width, open->width};
    // At this point carried is the direction of the last paragraph gathered, the same one
    // key_paragraphs puts into a run's key.
    p.key = run_key(text, p.start, p.end, cx.style_hash, carried, open->count, *cx.spans,
                    cx.spans_ordered);
    // Only the stored top is rounded; y itself stays exact, so rounding errors do not add up down
    // the list.
    p.top = static_cast<float>(std::round(y));
    p.height = static_cast<float>(open->count * h);
    p.count = open->count;
    p.direction = carried;
    p.is_run = true;
    out.push_back(std::move(p));
    y += open->count * h;
    open.reset();
  };

  // run.count must equal the number of paragraphs in the run's text: the loop goes by the count,
  // and pos ends one past run.end.
  uint64_t pos = run.start;
  for (int64_t i = 0; i < g; ++i) {
    const void* hit = std::memchr(text.data() + pos, '\n', run.end - pos);
    uint64_t lf =
        hit ? static_cast<uint64_t>(static_cast<const char*>(hit) - text.data()) : run.end;
    uint64_t e = hit && lf > pos && text[lf - 1] == '\r' ? lf - 1 : lf;
    std::string_view bytes = text.substr(pos, e - pos);
    const AsciiKind kind = ascii_kind(bytes);
    uint8_t direction =
        paragraph_direction(cx.direction_mode, kind == AsciiKind::WithLetter ? 0 : carried);
    carried = direction;

    if (i >= window.start && i < window.end) {
      float width = 0;
      if (!bytes.empty()) {
        std::optional<float> sum = ascii_width(m, bytes);
        if (sum && fits(*sum)) width = *sum;
      }
      Paragraph p(run.layout);
      p.start = pos;
      p.end = e;
      p.width = {width, width};
      p.key = paragraph_key(text, pos, e, cx.style_hash, direction, BlockStyle{}, *cx.spans,
                            cx.spans_ordered, {});
      p.top = static_cast<float>(std::round(y));
      p.height = static_cast<float>(h);
      p.direction = direction;
      out.push_back(std::move(p));
      y += h;
    } else {
      if (!open) open = OpenRun{pos, e, 0, 0};
      open->end = e;
      open->count += 1;
      // A cheap upper bound: if even this cannot widen the run, the bytes need no measuring.
      float bound = static_cast<float>(bytes.size()) * m.max_advance;
      if (bound > open->width && kind != AsciiKind::Other) {
        std::optional<float> sum = ascii_width(m, bytes);
        if (sum && fits(*sum)) open->width = std::max(open->width, *sum);
      }
      // The leading run closes just before the window, the trailing one at the last paragraph.
      if (i + 1 == window.start || i + 1 == g) close_run();
    }
    pos = lf + 1;
  }
  return out;
}

}  // namespace tarn
