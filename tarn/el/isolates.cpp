/*
 * Wraps parts of a text in isolate controls and moves the stored ranges to match. wrap_isolates()
 * gathers the ranges, builds the new text, remaps the stored ranges against the old offsets and
 * then records the controls as hidden. The range list must stay sorted and free of overlaps,
 * because both the copying and the shift arithmetic go through it from front to back.
 */
#include "tarn/el/isolates.h"

#include <algorithm>

#include "base/fatal.h"
#include "base/utf8.h"
#include "tarn/el/text_prepare.h"

namespace tarn {

namespace {

// UTF-8 of U+2066..U+2068 (E2 81 A6..A8) and of U+2069 (E2 81 A9).
constexpr std::size_t kControlBytes = 3;
constexpr unsigned char kIsolateLead0 = 0xE2, kIsolateLead1 = 0x81, kFirstIsolate = 0xA6;
constexpr unsigned char kPopIsolate = 0xA9;

// Looks at the three bytes that end at `end`, so an offset below 3 cannot follow a control.
bool is_opening_control(std::string_view text, std::size_t end) {
  if (end < kControlBytes) return false;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t s = end - kControlBytes;
  return b(s) == kIsolateLead0 && b(s + 1) == kIsolateLead1 && b(s + 2) >= kFirstIsolate &&
         b(s + 2) <= kFirstIsolate + 2;
}

bool is_closing_control(std::string_view text, std::size_t at) {
  if (at + kControlBytes > text.size()) return false;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  return b(at) == kIsolateLead0 && b(at + 1) == kIsolateLead1 && b(at + 2) == kPopIsolate;
}

// The requests, with the inline spans that need isolating added in order.
std::vector<IsolateRequest> isolates_to_insert(TextSpec& spec) {
  TextExtras& x = extras_mut(spec);
  std::vector<IsolateRequest> w = std::move(x.isolate_requests);
  x.isolate_requests.clear();
  for (const InlineSpan& span : x.inline_spans) {
    if (span.payload) continue;
    std::uint32_t s = span.start, e = span.end;
    // A span that already sits between controls is left alone, so wrapping the same text again
    // does not nest a second pair.
    if (s > 0 && is_opening_control(spec.text, s) && is_closing_control(spec.text, e)) continue;
    // Ranges are half-open, so touching ones do not overlap: beside a request over 0..5, a span
    // 5..8 is still added. On a real overlap the range already listed wins.
    bool overlaps = std::any_of(w.begin(), w.end(),
                                [&](const IsolateRequest& r) { return r.start < e && s < r.end; });
    if (overlaps) continue;
    auto at =
        std::find_if(w.begin(), w.end(), [&](const IsolateRequest& r) { return r.start >= s; });
    w.insert(at, IsolateRequest{s, e, IsolateKind::FirstStrong});
  }
  return w;
}

std::string insert_controls(std::string_view text, std::span<const IsolateRequest> w) {
  std::string out;
  out.reserve(text.size() + 2 * kControlBytes * w.size());
  std::size_t copied = 0;
  for (const IsolateRequest& r : w) {
    if (r.start < copied || r.end < r.start || r.end > text.size() ||
        !base::is_utf8_boundary(text, r.start) || !base::is_utf8_boundary(text, r.end))
      base::fatal("isolate range is not on character boundaries of the text");
    out.append(text, copied, r.start - copied);
    out += static_cast<char>(kIsolateLead0);
    out += static_cast<char>(kIsolateLead1);
    // The kind's numeric value is added to the third byte, so the enumerators must run 0 to 2 in
    // the order of U+2066..U+2068.
    out += static_cast<char>(kFirstIsolate + static_cast<unsigned char>(r.kind));
    out.append(text, r.start, r.end - r.start);
    out += static_cast<char>(kIsolateLead0);
    out += static_cast<char>(kIsolateLead1);
    out += static_cast<char>(kPopIsolate);
    copied = r.end;
  }
  out.append(text, copied);
  return out;
}

void insert_hidden(std::vector<ByteSpan>& hidden, ByteSpan range) {
  auto at = std::upper_bound(hidden.begin(), hidden.end(), range.start,
                             [](std::uint32_t v, const ByteSpan& h) { return v < h.start; });
  hidden.insert(at, range);
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> remap_for_isolates(std::span<const IsolateRequest> isolates,
                                                           std::uint32_t a, std::uint32_t b) {
  // The first isolate that holds the whole range decides on which side of its controls the ends
  // fall.
  const IsolateRequest* c = nullptr;
  for (const IsolateRequest& r : isolates) {
    if (r.start <= a && r.end >= b) {
      c = &r;
      break;
    }
  }
  std::uint32_t before_a = 0, before_b = 0;
  for (const IsolateRequest& r : isolates) {
    // Counts the controls in front of each end, at 3 bytes apiece. With 3..5 isolated, the range
    // 3..5 lies within it and becomes 6..8, between the controls, while 0..5 reaches outside and
    // becomes 0..11, closing control included.
    before_a += (r.start < a) + (r.end <= a);
    before_b += (r.start < b) + (r.end < b) + (r.end == b && !(c && c->end == b));
  }
  if (c && c->start == a) ++before_a;
  std::uint32_t a2 = a + 3 * before_a;
  std::uint32_t b2 = b + 3 * before_b;
  // An empty range at an isolate's start needs the max: 3..3 gives 6 for a but 3 for b, and
  // becomes 6..6.
  return {a2, std::max(a2, b2)};
}

void wrap_isolates(TextSpec& spec) {
  if (spec.secure || !spec.extras) return;
  const TextExtras& view = **spec.extras;
  if (view.live_snapshot) return;
  bool all_carry_payload = std::all_of(view.inline_spans.begin(), view.inline_spans.end(),
                                       [](const InlineSpan& s) { return s.payload.has_value(); });
  if (view.isolate_requests.empty() && all_carry_payload) return;

  // This takes the requests out of the spec, so `w` keeps the old offsets that the remapping below
  // depends on.
  std::vector<IsolateRequest> w = isolates_to_insert(spec);
  if (w.empty()) return;
  std::string text = insert_controls(spec.text, w);
  for_each_text_range(spec, true, [&](std::uint32_t& start, std::uint32_t& end) {
    std::tie(start, end) = remap_for_isolates(w, start, end);
  });
  std::vector<ByteSpan>& hidden = extras_mut(spec).hidden;
  // The hidden ranges are in offsets of the new text, so they are added after the remapping. Each
  // earlier isolate has pushed the text by 6 bytes: isolates 3..5 and 7..9 hide 3..6 and 8..11,
  // then 13..16 and 18..21.
  for (std::uint32_t k = 0; k < w.size(); ++k) {
    std::uint32_t shift = 6 * k;
    insert_hidden(hidden, {w[k].start + shift, w[k].start + shift + 3});
    insert_hidden(hidden, {w[k].end + shift + 3, w[k].end + shift + 6});
  }
  spec.text = std::move(text);
  spec.key_valid = 0;
}

}  // namespace tarn
