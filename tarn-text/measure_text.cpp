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
  return style_line_height(style) * scale;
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

KeyingDirection keying_direction(const TextMeasureRequest& r, bool base_rtl, uint8_t incoming) {
  if (r.direction_mode == DirectionSource::FirstStrong)
    return {incoming, ParagraphDirectionMode::Automatic};
  bool rtl = r.direction_mode == DirectionSource::Explicit ? r.direction == 1 : base_rtl;
  return {uint8_t{rtl}, fixed_direction_mode(rtl)};
}

// The keys of a paragraph list, and its base direction.
struct ListKeys {
  uint64_t text = 0;
  uint64_t layout = 0;
  bool base_rtl = false;
};

// A paragraph of the list with the old paragraph of the same key, if any.
struct ListItem {
  KeyedParagraph keyed;
  const Paragraph* old = nullptr;
};

// A text measured as one layout, outside paragraph mode.
ShapeRequest plain_shape_request(const TextMeasureRequest& r, const MeasureParams& p) {
  std::string_view text = *r.text;
  TextDirection direction = TextDirection::Unspecified;
  if (r.direction_mode == DirectionSource::Explicit) direction = text_direction(r.direction == 1);
  if (r.direction_mode == DirectionSource::FirstStrong)
    direction = text_direction(rtl_of(first_strong_direction(text, true), r.direction));
  ShapeRequest s = shape_request(r, p, text);
  s.text_key = r.key;
  s.spans = r.spans;
  s.blocks = r.blocks;
  s.inline_items = r.inline_items;
  s.allow_pretty = r.allow_pretty;
  s.cache_mode = r.secure ? CacheMode::FreshBuilder : CacheMode::UseCaches;
  s.direction = direction;
  return s;
}

// How `plain_shape_request` breaks the text, which keys its layout.
BreakKeyParts plain_break_parts(const PlainMeasureKey& key, const MeasureParams& p) {
  BreakKeyParts parts;
  parts.family_kind = key.family_kind;
  if ((p.wrap & 1) != 0) parts.max_width = p.width;
  parts.blocks = key.blocks;
  parts.alignment = p.alignment;
  parts.allow_pretty = key.allow_pretty;
  return parts;
}

// Whether the text wrapped has its lines balanced: then no width from
// which on it is laid out as a layout of it unwrapped is known.
bool balanced_when_wrapped(const PlainMeasureKey& key, const MeasureParams& params) {
  MeasureParams wrapped = params;
  wrapped.wrap = 1;
  return balances_lines(plain_break_parts(key, wrapped));
}

HeldPlainLayout held_of(const LayoutCacheEntry& hit, bool balanced) {
  return HeldPlainLayout{&hit.layout, balanced ? std::nullopt : hit.alike_from};
}

// The base direction when the request or the text fixes it: given
// explicitly, or (with no mode) from the first strong character.
std::optional<bool> given_base_rtl(const TextMeasureRequest& r) {
  if (r.direction_mode == DirectionSource::Explicit) return r.direction == 1;
  if (r.direction_mode == DirectionSource::Unspecified)
    return first_strong_direction(*r.text, true) == StrongDirection::RightToLeft;
  return std::nullopt;
}

// A short text of one paragraph is measured as one layout in paragraph
// mode too.
bool is_single_layout(const TextMeasureRequest& r) {
  return !r.long_text && r.inline_items.empty() && r.text->find('\n') == std::string::npos;
}

ShapeRequest single_layout_request(const TextMeasureRequest& r, const MeasureParams& p,
                                   std::optional<bool> rtl) {
  std::string_view text = *r.text;
  const bool base_rtl = rtl ? *rtl : rtl_of(first_strong_direction(text, true), r.direction);
  ShapeRequest s = shape_request(r, p, text);
  if (r.key) s.text_key = *r.key ^ (base_rtl ? kRtlByMode : kLtrByMode);
  s.spans = r.spans;
  s.blocks = r.blocks;
  s.direction = text_direction(base_rtl);
  return s;
}

ListKeys list_keys(const TextMeasureRequest& r, const MeasureParams& p, std::optional<bool> rtl) {
  std::string_view text = *r.text;
  uint64_t k = r.key.value_or(0);
  if (!r.key) {
    k = hash_text_layout_key(text, r.spans, r.style, p.scale, false, r.inline_items);
    if (r.direction_mode != DirectionSource::Unspecified) {
      bool by_mode = r.direction_mode == DirectionSource::Explicit
                         ? r.direction == 1
                         : rtl_of(first_strong_direction(text, true), r.direction);
      k ^= by_mode ? kRtlByMode : kLtrByMode;
    }
  }
  ListKeys keys;
  keys.base_rtl = rtl ? *rtl : r.direction == 1;
  keys.text = k ^ (keys.base_rtl ? kBaseDirection : 0);
  keys.layout = layout_key_of(keys.text, r, p);
  return keys;
}

// The list whose work a build may reuse: the element's previous list (or
// the cached list of its text at these parameters), else the last list
// built for the same text at other parameters.
std::optional<SharedParagraphs> reuse_source(const ParagraphState& st, const TextMeasureRequest& r,
                                             const MeasureParams& p, const MeasuredText* previous,
                                             uint64_t text_key) {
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
  return old;
}

uint32_t list_cost(const ParagraphList& list) {
  uint64_t shaped = 0, laid = 0;
  for (const Paragraph& para : list.paragraphs) {
    if (para.laid_out) {
      shaped += para.end - para.start;
      ++laid;
    }
  }
  return paragraph_list_cost(shaped, list.paragraphs.size(), laid);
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

// Builds one paragraph list: keys the paragraphs (reusing the previous
// list's prefix and suffix records), matches them to the previous list's
// paragraphs, and lays out or estimates each.
class TextContext::ListBuilder {
 public:
  ListBuilder(TextContext& cx, const TextMeasureRequest& r, const MeasureParams& p,
              const ParagraphList* old, const ListKeys& keys)
      : cx_(cx),
        r_(r),
        p_(p),
        old_(old),
        keys_(keys),
        shared_text_(r.text.share()),
        text_(*shared_text_),
        seed_(paragraph_style_hash(r.style, p.scale)),
        shaping_spans_(relevant_spans(r.spans)),
        shaping_ordered_(spans_ordered(shaping_spans_)),
        plain_(is_plain(r)),
        differ_(old != nullptr && params_differ(*old, p)),
        advances_(ascii_advances(cx, r.style, p.scale)),
        line_px_(line_height_px(r.style, p.scale)),
        keying_text_{text_, r.blocks, r.inline_items, r.long_text, &shared_text_} {}

  SharedParagraphs build() {
    std::vector<ListItem> items = match_old(key_items());
    if (differ_ && advances_) items = rekey_estimates(std::move(items));
    ParagraphList list;
    list.paragraphs.reserve(items.size());
    double sum = 0;
    bool any_estimated = false;
    for (size_t i = 0; i < items.size(); ++i) {
      const bool estimated = is_estimated(items[i]);
      Paragraph para = estimated ? estimated_paragraph(items[i]) : laid_out_paragraph(items[i], i);
      any_estimated = any_estimated || estimated;
      para.top = static_cast<float>(std::round(sum));
      sum += para.height;
      list.max_width = {std::max(list.max_width[0], para.width[0]),
                        std::max(list.max_width[1], para.width[1])};
      list.paragraphs.push_back(std::move(para));
    }
    set_list_fields(list, sum);
    if (any_estimated) list.lazy = lazy_paragraphs();
    return SharedParagraphs::make(std::move(list));
  }

 private:
  static std::vector<TextSpan> relevant_spans(std::span<const TextSpan> spans) {
    std::vector<TextSpan> relevant;
    for (const TextSpan& s : spans) {
      if (s.relevant()) relevant.push_back(s);
    }
    return relevant;
  }

  // Estimates are for plain texts only, and for a long text only in a
  // monospace face; wanted when the text was estimated before and the
  // width falls below a line, or when the part to key is long.
  KeyingRequest keying_request(std::string_view middle) const {
    bool family_ok = !r_.long_text || ((r_.style.family_kind == FamilyKind::Secondary ||
                                        r_.style.family_kind == FamilyKind::Monospace) &&
                                       !keys_.base_rtl && p_.alignment == 0 &&
                                       r_.direction_mode != DirectionSource::Explicit);
    bool narrow_again = old_ != nullptr && old_->lazy && (p_.wrap & 1) != 0 && p_.width < line_px_;
    bool wanted = plain_ && family_ok &&
                  (narrow_again || (middle.size() > 512 && count_newlines(middle) >= 65));
    KeyingRequest keying;
    if (wanted && usable()) {
      keying.mode = (p_.wrap & 1) != 0 ? 1 : 0;
      keying.width = p_.width;
      keying.metrics = advances_;
      if (r_.long_text) keying.head = keying.tail = 48;
    }
    return keying;
  }

  bool usable() const { return advances_ && (!r_.long_text || (*advances_)->monospaced); }

  void key_range(uint64_t start, uint64_t end, const KeyingRequest& keying,
                 std::optional<ParagraphIndex>& index, std::vector<KeyedParagraph>& out) const {
    const uint8_t incoming = out.empty() ? uint8_t{keys_.base_rtl} : out.back().direction;
    key_paragraphs(keying_text_, shaping_spans_, shaping_ordered_, seed_, start, end,
                   keying_direction(r_, keys_.base_rtl, incoming), keying, index, out);
  }

  // The previous list's prefix and suffix records where the edit left them
  // alone, and the middle keyed anew; the suffix is keyed again when the
  // direction flowing into it changed.
  std::vector<KeyedParagraph> key_items() {
    std::optional<ReusePlan> plan;
    if (old_ != nullptr && plain_)
      plan = plan_paragraph_reuse(*old_, shared_text_, seed_, keys_.base_rtl, cx_.paragraphs.diff);
    uint64_t middle_start = 0, middle_end = text_.size();
    if (plan && !plan->prefix.empty()) {
      const KeyedParagraph& last = plan->prefix.back();
      middle_start = last.end + separator_after(text_, last.end);
    }
    if (plan && !plan->suffix.empty()) {
      uint64_t s = plan->suffix.front().start;
      middle_end = std::max(middle_start, s - (s >= 2 && text_[s - 2] == '\r' ? 2 : 1));
    }
    keying_ = keying_request(text_.substr(middle_start, middle_end - middle_start));
    std::vector<KeyedParagraph> items;
    if (plan) items = std::move(plan->prefix);
    key_range(middle_start, middle_end, keying_, cx_.paragraphs.index, items);
    if (plan && !plan->suffix.empty()) {
      if (items.back().direction == plan->carried_direction) {
        std::move(plan->suffix.begin(), plan->suffix.end(), std::back_inserter(items));
      } else {
        key_range(plan->suffix.front().start, text_.size(), KeyingRequest{}, cx_.paragraphs.index,
                  items);
      }
    }
    return items;
  }

  // Pairs the records with the old paragraphs of equal keys, from both ends.
  std::vector<ListItem> match_old(std::vector<KeyedParagraph> keyed) const {
    std::vector<ListItem> items;
    items.reserve(keyed.size());
    for (KeyedParagraph& k : keyed)
      items.push_back({std::move(k), nullptr});
    if (old_ == nullptr) return items;
    const std::vector<Paragraph>& old = old_->paragraphs;
    size_t front = 0;
    while (front < items.size() && front < old.size() && items[front].keyed.key == old[front].key)
      ++front;
    size_t back = 0;
    while (back < items.size() - front && back < old.size() - front &&
           items[items.size() - 1 - back].keyed.key == old[old.size() - 1 - back].key)
      ++back;
    for (size_t i = 0; i < front; ++i)
      items[i].old = &old[i];
    for (size_t i = 0; i < back; ++i)
      items[items.size() - 1 - i].old = &old[old.size() - 1 - i];
    return items;
  }

  // An estimate made at other parameters is keyed again on its own.
  std::vector<ListItem> rekey_estimates(std::vector<ListItem> items) const {
    KeyingRequest again = keying_;
    again.mode = (p_.wrap & 1) != 0 ? 1 : 0;
    again.width = p_.width;
    again.metrics = advances_;
    again.small_exact = false;
    again.head = again.tail = 0;
    std::vector<KeyedParagraph> rekeyed;
    std::vector<const Paragraph*> rematched;
    for (ListItem& item : items) {
      if (item.old == nullptr || item.old->laid_out) {
        rekeyed.push_back(std::move(item.keyed));
        rematched.push_back(item.old);
        continue;
      }
      std::optional<ParagraphIndex> no_index;
      key_range(item.keyed.start, item.keyed.end, again, no_index, rekeyed);
      rematched.resize(rekeyed.size(), nullptr);
    }
    std::vector<ListItem> out;
    out.reserve(rekeyed.size());
    for (size_t i = 0; i < rekeyed.size(); ++i)
      out.push_back({std::move(rekeyed[i]), rematched[i]});
    return out;
  }

  bool is_estimated(const ListItem& item) const {
    const Paragraph* m = item.old;
    return ((m != nullptr && !m->laid_out) || (m == nullptr && item.keyed.is_run)) && usable();
  }

  // An estimated paragraph keeps the old estimate's figures, or the
  // keying's.
  Paragraph estimated_paragraph(const ListItem& item) const {
    const KeyedParagraph& keyed = item.keyed;
    const Paragraph* m = item.old;
    float w = m != nullptr ? m->width[0] : keyed.width;
    Paragraph para(m != nullptr ? m->layout : (*advances_)->empty_layout);
    para.start = keyed.start;
    para.end = keyed.end;
    para.width = {w, w};
    para.key = keyed.key;
    para.height = m != nullptr ? m->height : keyed.height;
    para.count = m != nullptr ? m->count : keyed.count;
    para.direction = keyed.direction;
    para.is_run = m != nullptr ? m->is_run : keyed.is_run;
    return para;
  }

  Paragraph laid_out_paragraph(ListItem& item, size_t index) {
    KeyedParagraph& keyed = item.keyed;
    const Paragraph* m = item.old;
    TextLayout layout = m != nullptr && m->laid_out && !differ_ ? m->layout : shape(keyed, index);
    float height = layout->height;
    if (keyed.start == keyed.end)
      height = std::isnan(height) ? line_px_ : std::max(height, line_px_);
    Paragraph para(layout);
    para.marks = std::move(keyed.marks);
    para.start = keyed.start;
    para.end = keyed.end;
    para.width = {layout->width, layout->width};
    para.key = keyed.key;
    para.height = height;
    para.direction = keyed.direction;
    para.laid_out = true;
    return para;
  }

  // One paragraph's text (with its isolates marked) and its spans moved to
  // the paragraph's start.
  TextLayout shape(const KeyedParagraph& keyed, size_t index) {
    std::string_view bytes = text_.substr(keyed.start, keyed.end - keyed.start);
    std::string display;
    if (!keyed.marks.empty()) {
      display = wrap_isolates(bytes, keyed.marks);
      bytes = display;
    }
    ShapeRequest s = shape_request(r_, p_, bytes);
    s.text_key = keyed.key;
    s.allow_pretty = pretty_rule(r_, p_);
    s.direction = text_direction(keyed.direction == 1);
    BlockStyle option = index < r_.blocks.size() ? r_.blocks[index] : BlockStyle{};
    std::span<const BlockStyle> one(&option, 1);
    if (option.kind != BlockKind::PlainBlock) s.blocks = one;
    std::vector<TextSpan> rebased;
    for (const TextSpan& span :
         spans_in_range(shaping_spans_, shaping_ordered_, keyed.start, keyed.end)) {
      if (span.end <= keyed.start || span.start >= keyed.end) continue;
      TextSpan moved = span;
      moved.start =
          static_cast<uint32_t>(std::max<uint64_t>(span.start, keyed.start) - keyed.start);
      moved.end = static_cast<uint32_t>(std::min<uint64_t>(span.end, keyed.end) - keyed.start);
      rebased.push_back(moved);
    }
    s.spans = rebased;
    return cx_.shape(s);
  }

  // The list's parameters, keys and the metrics of the style's primary font.
  void set_list_fields(ParagraphList& list, double sum) const {
    float ascent = advances_ ? (*advances_)->ascent : 0.8f * r_.style.font_size * p_.scale;
    float descent = advances_ ? (*advances_)->descent : 0.2f * r_.style.font_size * p_.scale;
    float half_leading = std::floor((line_px_ - (std::round(ascent) + std::round(descent))) * 0.5f);
    list.wrap = p_.wrap;
    list.width = p_.width;
    list.style_hash = seed_;
    list.text_key = keys_.text;
    list.total_height = static_cast<float>(sum);
    list.quarter_height = (ascent + descent) * 0.25f;
    list.baseline_offset = std::round(ascent) + half_leading;
    list.ascent = ascent;
    list.descent = descent;
    list.spans_ordered = spans_ordered(r_.spans);
    list.alignment = p_.alignment;
    if (plain_) {
      list.text = shared_text_;
      list.direction = uint8_t{keys_.base_rtl};
    }
  }

  base::Rc<LazyParagraphs> lazy_paragraphs() {
    const uint8_t rtl{keys_.base_rtl};
    return base::Rc<LazyParagraphs>::make(LazyParagraphs{
        r_.style, shared_text_, share_style_spans(std::move(shaping_spans_)), *advances_,
        keys_.layout, seed_, p_.scale, shaping_ordered_, rtl,
        r_.direction_mode == DirectionSource::FirstStrong ? ParagraphDirectionMode::Automatic
                                                          : fixed_direction_mode(rtl)});
  }

  TextContext& cx_;
  const TextMeasureRequest& r_;
  const MeasureParams& p_;
  const ParagraphList* old_;  // the element's previous list
  const ListKeys keys_;
  // The text the list keeps, shared with the request when it came shared.
  const base::Rc<std::string> shared_text_;
  const std::string_view text_;
  const uint64_t seed_;
  std::vector<TextSpan> shaping_spans_;
  const bool shaping_ordered_;
  const bool plain_;
  const bool differ_;
  const std::optional<SharedAdvances> advances_;
  const float line_px_;
  const KeyingText keying_text_;
  KeyingRequest keying_;
};

uint64_t plain_layout_key(const PlainMeasureKey& key, const MeasureParams& params) {
  return shaped_layout_key(key.text_key, plain_break_parts(key, params));
}

const TextLayout* TextContext::cached_plain_layout(const PlainMeasureKey& key,
                                                   const MeasureParams& params) {
  return cached_layout(key.text_key, plain_layout_key(key, params));
}

// Asked wrapped, the text is broken again from a layout of it and then
// aligned in the width: one whose lines stand there and are set from their
// start is handed back as it is (`lines_unchanged_by`), and a copy broken
// again there breaks and places them as they stand. Balanced lines are
// placed by more than the width. The key holds the alignment, which the
// layout under it was aligned with.
std::optional<HeldPlainLayout> TextContext::held_plain_layout(const PlainMeasureKey& key,
                                                              const MeasureParams& params) {
  const LayoutCacheEntry* hit = cached_entry(key.text_key, plain_layout_key(key, params));
  if (hit == nullptr) return std::nullopt;
  return held_of(*hit, balanced_when_wrapped(key, params));
}

std::optional<FoundPlainLayout> TextContext::find_plain_layout(const PlainMeasureKey& key,
                                                               const MeasureParams& params,
                                                               uint64_t layout_key) const {
  LayoutCacheEntry* hit = layout_cache_.peek(layout_key);
  if (hit == nullptr) return std::nullopt;
  return FoundPlainLayout{hit, key.text_key, layout_key, layout_cache_.changes(),
                          balanced_when_wrapped(key, params)};
}

HeldPlainLayout held_found_layout(const FoundPlainLayout& found) {
  return held_of(*found.entry, found.balanced);
}

std::optional<HeldPlainLayout> TextContext::take_found_layout(const FoundPlainLayout& found) {
  if (found.changes != layout_cache_.changes()) return std::nullopt;
  take_hit(*found.entry, found.text_key, found.layout_key);
  return held_found_layout(found);
}

MeasuredText TextContext::measure_text(const TextMeasureRequest& r, const MeasureParams& p,
                                       const MeasuredText* previous) {
  if (!r.paragraph_mode) {
    // A text that brings its key is looked up before its shaping request
    // is made: most measures find the layout they ask for.
    if (r.key && !r.secure) {
      if (const TextLayout* held =
              cached_plain_layout({*r.key, r.style.family_kind, r.blocks, r.allow_pretty}, p))
        return *held;
    }
    return shape(plain_shape_request(r, p));
  }
  const std::optional<bool> rtl = given_base_rtl(r);
  if (is_single_layout(r)) return shape(single_layout_request(r, p, rtl));
  const ListKeys keys = list_keys(r, p, rtl);
  ParagraphState& st = paragraphs;
  if (auto it = st.cache.find(keys.layout); it != st.cache.end()) {
    it->second.last_used = st.frame;
    return it->second.list;
  }
  std::optional<SharedParagraphs> old = reuse_source(st, r, p, previous, keys.text);
  SharedParagraphs list = ListBuilder(*this, r, p, old ? old->get() : nullptr, keys).build();
  st.cache.insert_or_assign(keys.layout,
                            ParagraphCacheEntry{list, keys.text, st.frame, list_cost(*list)});
  st.last_list = list;
  return list;
}

}  // namespace tarn
