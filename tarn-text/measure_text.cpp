// The measure entry: one layout, or a paragraph list built from keyed
// paragraphs with the previous list's work reused where it still holds.
#include <algorithm>
#include <cmath>

#include "tarn-text/context.h"
#include "tarn-text/fonts/keys.h"
#include "tarn-text/layout/direction.h"
#include "tarn-text/paragraphs/isolates.h"
#include "tarn-text/paragraphs/keying.h"
#include "tarn-text/paragraphs/reuse.h"
#include "tarn-text/thread_slot.h"

namespace tarn {

namespace {

constexpr uint64_t kRtlByMode = 0x6a09e667f3bcc909;
constexpr uint64_t kLtrByMode = 0xbb67ae8584caa73b;
constexpr uint64_t kBaseDirection = 0x3c6ef372fe94f82b;
constexpr uint64_t kPrettyTag = 0x7072657474790001;

bool is_plain(const TextMeasureRequest& r) {
  bool spans =
      std::none_of(r.spans.begin(), r.spans.end(), [](const TextSpan& s) { return s.relevant(); });
  bool blocks = std::all_of(r.blocks.begin(), r.blocks.end(),
                            [](BlockStyle b) { return b.kind == BlockKind::PlainBlock; });
  return spans && blocks && r.inline_items.empty();
}

bool spans_ordered(std::span<const TextSpan> spans) {
  for (size_t i = 0; i + 1 < spans.size(); ++i) {
    if (!(spans[i].start < spans[i].end && spans[i].end <= spans[i + 1].start)) return false;
  }
  return true;
}

std::optional<std::span<const BlockStyle>> option_list(const TextMeasureRequest& r) {
  bool any = std::any_of(r.blocks.begin(), r.blocks.end(),
                         [](BlockStyle b) { return b.kind != BlockKind::PlainBlock; });
  if (!any) return std::nullopt;
  return std::span<const BlockStyle>(r.blocks);
}

bool rtl_of(StrongDirection d, uint8_t fallback) {
  return d == StrongDirection::RightToLeft || (d == StrongDirection::None && fallback == 1);
}

bool pretty_rule(const TextMeasureRequest& r, const MeasureParams& p) {
  bool family =
      r.style.family_kind == FamilyKind::Primary || r.style.family_kind == FamilyKind::Named;
  return r.allow_pretty && r.long_text && !p.editable && family && p.wrap != 0;
}

// The list was laid out with other wrapping or alignment than the call's.
bool params_differ(const ParagraphList& list, const MeasureParams& p) {
  if (list.wrap == 1 && (p.wrap != 1 || list.width != p.width)) return true;
  if (list.wrap != 1 && (p.wrap & 1) != 0) return true;
  return list.alignment != p.alignment;
}

float line_height_px(const TextStyle& style, float scale) {
  return (style.line_height > 0 ? style.line_height : 1.25f * style.font_size) * scale;
}

ShapeRequest shape_request(const TextMeasureRequest& r, const MeasureParams& p,
                           std::string_view text) {
  ShapeRequest s;
  s.text = text;
  s.style = r.style;
  s.scale = p.scale;
  if ((p.wrap & 1) != 0) s.max_width = p.width;
  s.no_wrap = (p.wrap & 1) == 0;
  s.alignment = p.alignment;
  return s;
}

uint64_t layout_key_of(uint64_t text_key, const TextMeasureRequest& r, const MeasureParams& p) {
  std::optional<float> width;
  if (p.wrap == 1) width = p.width;
  return hash_layout_key(text_key ^ kBaseDirection, width, p.alignment, option_list(r)) ^
         (pretty_rule(r, p) ? kPrettyTag : 0);
}

// Everything one build reads.
struct Build {
  TextContext& cx;
  const TextMeasureRequest& r;
  const MeasureParams& p;
  const ParagraphList* old;  // the element's previous list
  uint64_t text_key;
  uint64_t layout_key;
  bool base_rtl;
};

KeyingDirection keying_direction(const TextMeasureRequest& r, bool base_rtl, uint8_t incoming) {
  if (r.direction_mode == 2) return {incoming, 2};
  uint8_t fixed = r.direction_mode == 1 ? uint8_t{r.direction == 1} : uint8_t{base_rtl};
  return {fixed, fixed};
}

SharedParagraphs build_list(Build& b) {
  const TextMeasureRequest& r = b.r;
  const MeasureParams& p = b.p;
  std::string_view text = *r.text;
  uint64_t seed = paragraph_style_hash(r.style, p.scale);
  std::vector<TextSpan> shaping_spans;
  for (const TextSpan& s : r.spans) {
    if (s.relevant()) shaping_spans.push_back(s);
  }
  bool shaping_ordered = spans_ordered(shaping_spans);
  bool plain = is_plain(r);
  bool differ = b.old != nullptr && params_differ(*b.old, p);
  std::optional<SharedAdvances> advances = ascii_advances(b.cx, r.style, p.scale);
  float line_px = line_height_px(r.style, p.scale);

  // Prefix and suffix reuse.
  std::optional<ReusePlan> plan;
  if (b.old != nullptr && plain)
    plan = plan_paragraph_reuse(*b.old, r.text, seed, b.base_rtl, b.cx.paragraphs.diff);
  uint64_t middle_start = 0, middle_end = text.size();
  if (plan && !plan->prefix.empty()) {
    const KeyedParagraph& last = plan->prefix.back();
    middle_start = last.end + separator_after(text, last.end);
  }
  if (plan && !plan->suffix.empty()) {
    uint64_t s = plan->suffix.front().start;
    middle_end = std::max(middle_start, s - (s >= 2 && text[s - 2] == '\r' ? 2 : 1));
  }

  // Estimates: plain texts only, and a long text only in a monospace face.
  std::string_view middle = text.substr(middle_start, middle_end - middle_start);
  bool family_ok = !r.long_text || ((r.style.family_kind == FamilyKind::Secondary ||
                                     r.style.family_kind == FamilyKind::Monospace) &&
                                    !b.base_rtl && p.alignment == 0 && r.direction_mode != 1);
  bool narrow_again = b.old != nullptr && b.old->lazy && (p.wrap & 1) != 0 && p.width < line_px;
  bool wanted =
      plain && family_ok && (narrow_again || (middle.size() > 512 && count_newlines(middle) >= 65));
  bool usable = advances && (!r.long_text || (*advances)->monospaced);
  KeyingRequest keying;
  if (wanted && usable) {
    keying.mode = (p.wrap & 1) != 0 ? 1 : 0;
    keying.width = p.width;
    keying.metrics = advances;
    if (r.long_text) keying.head = keying.tail = 48;
  }
  KeyingText kt{text, r.blocks, r.inline_items, r.long_text, &r.text};

  std::vector<KeyedParagraph> items;
  if (plan) items = std::move(plan->prefix);
  key_paragraphs(
      kt, shaping_spans, shaping_ordered, seed, middle_start, middle_end,
      keying_direction(r, b.base_rtl, items.empty() ? uint8_t{b.base_rtl} : items.back().direction),
      keying, b.cx.paragraphs.index, items);
  if (plan && !plan->suffix.empty()) {
    if (items.back().direction == plan->carried_direction) {
      std::move(plan->suffix.begin(), plan->suffix.end(), std::back_inserter(items));
    } else {
      key_paragraphs(kt, shaping_spans, shaping_ordered, seed, plan->suffix.front().start,
                     text.size(), keying_direction(r, b.base_rtl, items.back().direction),
                     KeyingRequest{}, b.cx.paragraphs.index, items);
    }
  }

  // Match the items to the old paragraphs by key, from both ends.
  std::vector<const Paragraph*> matched(items.size(), nullptr);
  if (b.old != nullptr) {
    const std::vector<Paragraph>& old = b.old->paragraphs;
    size_t front = 0;
    while (front < items.size() && front < old.size() && items[front].key == old[front].key)
      ++front;
    size_t back = 0;
    while (back < items.size() - front && back < old.size() - front &&
           items[items.size() - 1 - back].key == old[old.size() - 1 - back].key)
      ++back;
    for (size_t i = 0; i < front; ++i)
      matched[i] = &old[i];
    for (size_t i = 0; i < back; ++i)
      matched[items.size() - 1 - i] = &old[old.size() - 1 - i];
  }

  // An estimate made at other parameters is keyed again on its own.
  if (differ && advances) {
    std::vector<KeyedParagraph> rekeyed;
    std::vector<const Paragraph*> rematched;
    KeyingRequest again = keying;
    again.mode = (p.wrap & 1) != 0 ? 1 : 0;
    again.width = p.width;
    again.metrics = advances;
    again.small_exact = false;
    again.head = again.tail = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      if (matched[i] == nullptr || matched[i]->laid_out) {
        rekeyed.push_back(std::move(items[i]));
        rematched.push_back(matched[i]);
        continue;
      }
      uint8_t incoming = rekeyed.empty() ? uint8_t{b.base_rtl} : rekeyed.back().direction;
      std::optional<ParagraphIndex> no_index;
      key_paragraphs(kt, shaping_spans, shaping_ordered, seed, items[i].start, items[i].end,
                     keying_direction(r, b.base_rtl, incoming), again, no_index, rekeyed);
      rematched.resize(rekeyed.size(), nullptr);
    }
    items = std::move(rekeyed);
    matched = std::move(rematched);
  }

  // Records, tops and widths.
  ParagraphList list;
  list.paragraphs.reserve(items.size());
  double sum = 0;
  bool pretty = pretty_rule(r, p);
  bool any_estimated = false;
  for (size_t i = 0; i < items.size(); ++i) {
    KeyedParagraph& item = items[i];
    const Paragraph* m = matched[i];
    bool estimated = ((m != nullptr && !m->laid_out) || (m == nullptr && item.is_run)) && usable;
    if (estimated) {
      any_estimated = true;
      float w = m != nullptr ? m->width[0] : item.width;
      Paragraph para(m != nullptr ? m->layout : (*advances)->empty_layout);
      para.start = item.start;
      para.end = item.end;
      para.width = {w, w};
      para.key = item.key;
      para.top = static_cast<float>(std::round(sum));
      para.height = m != nullptr ? m->height : item.height;
      para.count = m != nullptr ? m->count : item.count;
      para.direction = item.direction;
      para.is_run = m != nullptr ? m->is_run : item.is_run;
      sum += para.height;
      list.max_width = {std::max(list.max_width[0], w), std::max(list.max_width[1], w)};
      list.paragraphs.push_back(std::move(para));
      continue;
    }
    std::optional<TextLayout> layout;
    if (m != nullptr && m->laid_out && !differ) {
      layout = m->layout;
    } else {
      std::string_view bytes = text.substr(item.start, item.end - item.start);
      std::string display;
      if (!item.marks.empty()) {
        display = wrap_isolates(bytes, item.marks);
        bytes = display;
      }
      ShapeRequest s = shape_request(r, p, bytes);
      s.text_key = item.key;
      s.allow_pretty = pretty;
      s.direction = static_cast<uint8_t>(item.direction + 1);
      BlockStyle option = i < r.blocks.size() ? r.blocks[i] : BlockStyle{};
      std::span<const BlockStyle> one(&option, 1);
      if (option.kind != BlockKind::PlainBlock) s.blocks = one;
      std::vector<TextSpan> rebased;
      for (const TextSpan& span :
           spans_in_range(shaping_spans, shaping_ordered, item.start, item.end)) {
        if (span.end <= item.start || span.start >= item.end) continue;
        TextSpan moved = span;
        moved.start =
            static_cast<uint32_t>(std::max<uint64_t>(span.start, item.start) - item.start);
        moved.end = static_cast<uint32_t>(std::min<uint64_t>(span.end, item.end) - item.start);
        rebased.push_back(moved);
      }
      s.spans = rebased;
      layout = b.cx.shape(s);
    }
    float height = (*layout)->height;
    if (item.start == item.end) height = std::isnan(height) ? line_px : std::max(height, line_px);
    Paragraph para(*layout);
    para.marks = std::move(item.marks);
    para.start = item.start;
    para.end = item.end;
    para.width = {(*layout)->width, (*layout)->width};
    para.key = item.key;
    para.top = static_cast<float>(std::round(sum));
    para.height = height;
    para.direction = item.direction;
    para.laid_out = true;
    sum += height;
    list.max_width = {std::max(list.max_width[0], para.width[0]),
                      std::max(list.max_width[1], para.width[1])};
    list.paragraphs.push_back(std::move(para));
  }

  // Metrics of the style's primary font.
  float ascent = advances ? (*advances)->ascent : 0.8f * r.style.font_size * p.scale;
  float descent = advances ? (*advances)->descent : 0.2f * r.style.font_size * p.scale;
  float half_leading = std::floor((line_px - (std::round(ascent) + std::round(descent))) * 0.5f);
  list.wrap = p.wrap;
  list.width = p.width;
  list.style_hash = seed;
  list.text_key = b.text_key;
  list.total_height = static_cast<float>(sum);
  list.quarter_height = (ascent + descent) * 0.25f;
  list.baseline_offset = std::round(ascent) + half_leading;
  list.ascent = ascent;
  list.descent = descent;
  list.spans_ordered = spans_ordered(r.spans);
  list.alignment = p.alignment;
  if (plain) {
    list.text = r.text;
    list.direction = uint8_t{b.base_rtl};
  }
  if (any_estimated) {
    list.lazy = base::Rc<LazyParagraphs>::make(
        LazyParagraphs{r.style, r.text, share_style_spans(std::move(shaping_spans)), *advances,
                       b.layout_key, seed, p.scale, shaping_ordered, uint8_t{b.base_rtl},
                       r.direction_mode == 2 ? uint8_t{2} : uint8_t{b.base_rtl}});
  }
  return SharedParagraphs::make(std::move(list));
}

}  // namespace

uint64_t paragraph_style_hash(const TextStyle& style, float scale) {
  return hash_text_and_style({}, {}, style, scale);
}

uint32_t paragraph_list_cost(uint64_t shaped_bytes, uint64_t paragraphs, uint64_t laid_out) {
  uint64_t base = (shaped_bytes * 64 + paragraphs * 80) / 64 * 64;
  return static_cast<uint32_t>(
      std::min<uint64_t>(base + 2048 * std::max<uint64_t>(laid_out, 1), 0xFFFFFFFF));
}

MeasuredText TextContext::measure_text(const TextMeasureRequest& r, const MeasureParams& p,
                                       const MeasuredText* previous) {
  std::string_view text = *r.text;
  // 1. Plain path.
  if (!r.paragraph_mode) {
    uint8_t code = 0;
    if (r.direction_mode == 1) code = static_cast<uint8_t>(r.direction + 1);
    if (r.direction_mode == 2)
      code = rtl_of(first_strong_direction(text, true), r.direction) ? 2 : 1;
    ShapeRequest s = shape_request(r, p, text);
    s.text_key = r.key;
    s.spans = r.spans;
    s.blocks = r.blocks;
    s.inline_items = r.inline_items;
    s.allow_pretty = r.allow_pretty;
    s.cache_mode = r.secure ? 2 : 0;
    s.direction = code;
    return shape(s);
  }
  // 2. Base direction.
  std::optional<bool> d;
  if (r.direction_mode == 1) d = r.direction == 1;
  if (r.direction_mode == 0) d = first_strong_direction(text, true) == StrongDirection::RightToLeft;
  // 3. Single layout.
  if (!r.long_text && r.inline_items.empty() && text.find('\n') == std::string_view::npos) {
    if (!d) d = rtl_of(first_strong_direction(text, true), r.direction);
    ShapeRequest s = shape_request(r, p, text);
    if (r.key) s.text_key = *r.key ^ (*d ? kRtlByMode : kLtrByMode);
    s.spans = r.spans;
    s.blocks = r.blocks;
    s.direction = *d ? 2 : 1;
    return shape(s);
  }
  // 4. Text key.
  uint64_t k = r.key.value_or(0);
  if (!r.key) {
    k = hash_text_layout_key(text, r.spans, r.style, p.scale, false, r.inline_items);
    if (r.direction_mode != 0) {
      bool rtl = r.direction_mode == 1 ? r.direction == 1
                                       : rtl_of(first_strong_direction(text, true), r.direction);
      k ^= rtl ? kRtlByMode : kLtrByMode;
    }
  }
  bool base_rtl = d ? *d : r.direction == 1;
  uint64_t text_key = k ^ (base_rtl ? kBaseDirection : 0);
  // 5. Layout key.
  uint64_t layout_key = layout_key_of(text_key, r, p);
  ParagraphState& st = paragraphs;
  // 6. Cache hit.
  if (auto it = st.cache.find(layout_key); it != st.cache.end()) {
    it->second.last_used = st.frame;
    return it->second.list;
  }
  // 7. Reuse sources.
  std::optional<SharedParagraphs> old;
  if (previous != nullptr && std::holds_alternative<SharedParagraphs>(*previous)) {
    old = std::get<SharedParagraphs>(*previous);
    if (params_differ(**old, p)) {
      if (auto it = st.cache.find(layout_key_of((*old)->text_key, r, p)); it != st.cache.end())
        old = it->second.list;
    }
  }
  if (!old && st.last_list && (*st.last_list)->text_key == text_key &&
      params_differ(**st.last_list, p))
    old = *st.last_list;
  // 8. Build, cache and remember.
  Build b{*this, r, p, old ? old->get() : nullptr, text_key, layout_key, base_rtl};
  SharedParagraphs list = build_list(b);
  uint64_t shaped = 0, laid = 0;
  for (const Paragraph& para : list->paragraphs) {
    if (para.laid_out) {
      shaped += para.end - para.start;
      ++laid;
    }
  }
  st.cache.insert_or_assign(
      layout_key, ParagraphCacheEntry{list, text_key, st.frame,
                                      paragraph_list_cost(shaped, list->paragraphs.size(), laid)});
  st.last_list = list;
  return list;
}

}  // namespace tarn
