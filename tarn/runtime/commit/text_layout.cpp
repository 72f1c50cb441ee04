#include "tarn/runtime/commit/text_layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/graphemes.h"
#include "tarn-edit/secret.h"
#include "tarn-text/context.h"
#include "tarn-text/fonts/keys.h"
#include "tarn-text/icon/attrs.h"
#include "tarn-text/paragraphs/reuse.h"
#include "tarn/el/text_prepare.h"
#include "tarn/el/text_queries.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/commit/build_scratch.h"
#include "tarn/runtime/paint/tracks.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn::commit {
namespace {

using flexgrid::AvailableSpace;
using flexgrid::Size;

constexpr std::string_view kEllipsis = "\u2026";
// The slack a line may exceed its width by, in device pixels.
constexpr float kFitSlack = 0.5f;

LeafLines leaf_lines(const LeafTraits& traits, std::optional<float> known_width,
                     AvailableSpace available) {
  if (!traits.wraps) return {0, 0.0f};
  if (known_width) return {1, *known_width};
  switch (available.kind) {
    case AvailableSpace::Definite:
      return {1, available.value};
    case AvailableSpace::MinContent:
      return {1, 0.0f};
    case AvailableSpace::MaxContent:
      break;
  }
  return {0, 0.0f};
}

// Whether the text context shapes the request as one layout it keeps, which
// it hands back as it is when asked again.
bool cached_road(const TextMeasureRequest& request) {
  return !request.paragraph_mode && !request.secure;
}

// The wrap a text is laid out with at its final width.
std::uint32_t final_wrap(const TextSpec& spec) {
  return spec.wrap != 0 ? 1 : 0;
}

MeasureParams leaf_params(const LeafTraits& traits, float scale, LeafLines lines) {
  MeasureParams params;
  params.editable = traits.editable;
  params.scale = scale;
  params.wrap = lines.wrap;
  params.width = measure_width(lines.content_width, scale);
  params.alignment = traits.alignment;
  return params;
}

LeafRules leaf_rules(const LeafTraits& traits, float scale, LeafLines lines) {
  LeafRules rules;
  rules.scale = scale;
  rules.wrap = lines.wrap;
  rules.line_limit = traits.line_limit;
  return rules;
}

// A line cut to its width, or lines to their limit; a fading line runs on
// past its box, and paint fades its end.
bool may_elide(const TextSpec& spec) {
  return (spec.single_line != 0 && spec.truncate_fade == 0) || spec.line_limit != 0;
}

LeafTraits leaf_traits(const TextSpec& spec, bool editable) {
  return {spec.wrap != 0, editable, may_elide(spec), layout_alignment(spec), spec.line_limit};
}

// Only a layout with the wrap the text is finally laid out with can serve
// as that layout: one without it would only take the place of one that can.
// A layout held as it stands is made a measured text only where it is kept.
template <class Measured>
void keep_leaf(MeasuredLeaves* keep, const LeafTraits& traits, std::uint32_t owner,
               const MeasureParams& params, const Measured& measured) {
  if (keep != nullptr && params.wrap == (traits.wraps ? 1u : 0u))
    keep->keep(owner, params, MeasuredText(measured), traits.may_elide);
}

// A text's request, converted to one where a measure keeps it (`emplace`
// makes it in place from this): one made aside and moved in costs more
// than making it.
struct RequestOf {
  const TextSpec& spec;
  float scale;
  bool edit;
  operator TextMeasureRequest() const { return text_layout_request(spec, scale, edit); }
};

Size<float> with_known(LeafAnswer answer, Size<std::optional<float>> known) {
  return {known.width.value_or(answer.width), known.height.value_or(answer.height)};
}

// An image keeps its aspect: the missing side follows the known one, and
// with neither known the width is the space offered.
Size<float> measure_image_leaf(float ratio, Size<std::optional<float>> known,
                               Size<AvailableSpace> available) {
  if (known.width && known.height) return {*known.width, *known.height};
  if (known.width) return {*known.width, *known.width / ratio};
  if (known.height) return {*known.height * ratio, *known.height};
  const float width = available.width.is_definite() ? std::max(available.width.value, 0.0f) : 0.0f;
  return {width, width / ratio};
}

bool editable(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->edit_field.has_value();
}

// The text with its cut replaced by "…", shaped with the element's style.
// The search ends on a candidate it has often just shaped: that one is
// handed out again.
class Candidates {
 public:
  Candidates(TextContext& text, const TextSpec& spec, float scale)
      : text_(text), spec_(spec), scale_(scale), style_(shaping_style(spec)) {
    buffer_.reserve(spec.text.size() + kEllipsis.size());
  }
  Candidates(const Candidates&) = delete;
  Candidates& operator=(const Candidates&) = delete;
  ~Candidates() {
    if (spec_.secure != 0) wipe_secret_buffer(buffer_);
  }

  TextLayout shape(ByteRange cut, std::optional<float> wrap_width) {
    if (last_ && last_->cut == cut && last_->wrap_width == wrap_width) return last_->layout;
    if (spec_.secure != 0) wipe_secret_buffer(buffer_);
    buffer_.assign(spec_.text, 0, cut.start);
    buffer_ += kEllipsis;
    buffer_.append(spec_.text, cut.end);
    ShapeRequest r;
    r.text = buffer_;
    r.style = style_;
    r.scale = scale_;
    r.max_width = wrap_width;
    r.no_wrap = !wrap_width;
    r.cache_mode = spec_.secure != 0 ? CacheMode::FreshBuilder : CacheMode::UseCaches;
    last_ = Shaped{cut, wrap_width, text_.shape(r)};
    return last_->layout;
  }

 private:
  struct Shaped {
    ByteRange cut;
    std::optional<float> wrap_width;
    TextLayout layout;
  };

  TextContext& text_;
  const TextSpec& spec_;
  float scale_;
  TextStyle style_;
  std::string buffer_;
  std::optional<Shaped> last_;
};

// Grapheme boundaries of the whole text, its end included.
std::vector<std::uint32_t> boundaries_of(std::string_view text) {
  std::vector<std::uint32_t> b = base::grapheme_starts(text);
  b.push_back(static_cast<std::uint32_t>(text.size()));
  return b;
}

bool blank_between(std::string_view text, std::uint32_t start, std::uint32_t end) {
  return icon::trim_unicode(text.substr(start, end - start)).empty();
}

// The cut that keeps `head` graphemes before "…" and `tail` after it, blank
// graphemes at its inner edges dropped.
ByteRange cut_keeping(std::string_view text, const std::vector<std::uint32_t>& b, std::size_t head,
                      std::size_t tail) {
  const std::size_t n = b.size() - 1;
  std::size_t h = head;
  while (h > 0 && blank_between(text, b[h - 1], b[h]))
    --h;
  std::size_t t = n - tail;
  while (t < n && t >= h && blank_between(text, b[t], b[t + 1]))
    ++t;
  return {b[h], b[std::max(t, h)]};
}

// The largest count in [0, n] for which `fits` holds (0 when none does),
// searching with the upper middle.
template <class Fits>
std::size_t largest_fitting(std::size_t n, Fits fits) {
  std::size_t low = 0, high = n;
  while (low < high) {
    const std::size_t mid = low + (high - low + 1) / 2;
    if (fits(mid)) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

// Which elision a truncation key stands for.
enum class ElisionKind : std::uint8_t { OneLine = 0, LineClamp = 1 };

struct ElisionKey {
  std::uint64_t layout_key = 0;
  std::uint64_t key = 0;
};

// The key an elision is cached under; none for a secure text, whose
// elisions are never kept.
std::optional<ElisionKey> elision_key(const TextSpec& spec, float scale, ElisionKind kind,
                                      std::uint64_t limit, float width, std::uint8_t wrap_mode) {
  if (spec.secure != 0) return std::nullopt;
  const std::uint64_t layout_key = spec.key_valid != 0 && spec.key_scale == scale
                                       ? spec.layout_key
                                       : layout_key_for(spec, scale);
  return ElisionKey{layout_key,
                    hash_truncation_key(layout_key, static_cast<std::uint8_t>(kind), limit, width,
                                        wrap_mode, shaping_style(spec).feature_settings)};
}

std::optional<ElidedText> cached_elision(TextContext& text, const std::optional<ElisionKey>& key) {
  if (!key) return std::nullopt;
  std::optional<TruncationEntry> hit = text.find_truncation(key->key);
  if (!hit) return std::nullopt;
  return ElidedText{
      std::move(hit->layout),
      {static_cast<std::uint32_t>(hit->cut_start), static_cast<std::uint32_t>(hit->cut_end)}};
}

void keep_elision(TextContext& text, const std::optional<ElisionKey>& key,
                  const ElidedText& elided) {
  if (!key) return;
  text.keep_truncation(key->key, elided.layout, elided.cut.start, elided.cut.end, key->layout_key);
}

float last_line_extent(const TextLayout& layout) {
  if (layout->lines.empty()) return 0.0f;
  const textlayout::Line& line = layout->lines.back();
  return line.advance - line.trailing_whitespace;
}

}  // namespace

Size<float> measure_leaf(const RetainedNode& node, TextContext& text, float scale,
                         Size<std::optional<float>> known, Size<AvailableSpace> available) {
  if (node.text) {
    const TextSpec& spec = **node.text;
    const LeafTraits traits = leaf_traits(spec, editable(node));
    const LeafLines lines = leaf_lines(traits, known.width, available.width);
    const TextMeasureRequest request = text_layout_request(spec, scale, traits.editable);
    PhaseTimer timer(CommitPhase::Text);
    const MeasuredText measured =
        text.measure_text(request, leaf_params(traits, scale, lines), nullptr);
    return with_known(
        leaf_measure_answer(measured, request.style, leaf_rules(traits, scale, lines)), known);
  }
  if (node.semantic_record && (*node.semantic_record)->image_ratio.value_or(0.0f) > 0.0f)
    return measure_image_leaf(*(*node.semantic_record)->image_ratio, known, available);
  return {known.width.value_or(0.0f), known.height.value_or(0.0f)};
}

Size<float> CommitLeafMeasure::measure_leaf(std::uint32_t owner, Size<std::optional<float>> known,
                                            Size<AvailableSpace> available) {
  if (owner >= nodes_.size()) base::fatal("leaf measure: owner out of range");
  KeptAnswer& kept = kept_[owner % kKeptAnswers];
  const bool kept_before = kept.owner == owner;
  if (!kept_before && !take_slot(kept, owner))
    return commit::measure_leaf(nodes_[owner], text_, scale_, known, available);
  const LeafLines lines = leaf_lines(kept.traits, known.width, available.width);
  if (kept_before && kept.lines == lines) return with_known(kept.answer, known);
  kept.lines = lines;
  kept.answer = answer(kept, lines, owner);
  return with_known(kept.answer, known);
}

bool CommitLeafMeasure::take_slot(KeptAnswer& kept, std::uint32_t owner) {
  kept.read = read_ != nullptr ? read_->find(owner) : nullptr;
  if (kept.read != nullptr) {
    kept.spec = kept.read->spec;
    kept.traits = kept.read->traits;
    kept.plain = kept.read->plain;
  } else {
    const RetainedNode& node = nodes_[owner];
    if (!node.text) return false;
    kept.spec = &**node.text;
    kept.traits = leaf_traits(*kept.spec, editable(node));
    kept.plain = plain_measure_key(*kept.spec, scale_, kept.traits.editable);
  }
  kept.owner = owner;
  kept.request.reset();
  kept.unwrapped.reset();
  return true;
}

LeafAnswer CommitLeafMeasure::answer(KeptAnswer& kept, LeafLines lines, std::uint32_t owner) {
  PhaseTimer timer(CommitPhase::Text);
  const LeafTraits& traits = kept.traits;
  const MeasureParams params = leaf_params(traits, scale_, lines);
  const LeafRules rules = leaf_rules(traits, scale_, lines);
  if (kept.plain) {
    // A layout answers with its size alone, however its lines wrap.
    if (kept.unwrapped && params.wrap == 1 && params.width >= kept.unwrapped->alike_from) {
      keep_leaf(leaves_, traits, owner, params, kept.unwrapped->layout);
      return kept.unwrapped->answer;
    }
    // The unwrapped layout found ahead answers as it was read, while the
    // cache holds it as it stood.
    if (params.wrap == 0 && kept.read != nullptr && kept.read->unwrapped) {
      if (const std::optional<HeldPlainLayout> held =
              text_.take_found_layout(*kept.read->unwrapped)) {
        keep_leaf(leaves_, traits, owner, params, *held->layout);
        keep_unwrapped(kept, *held, params, kept.read->unwrapped_answer);
        return kept.read->unwrapped_answer;
      }
    }
    if (const std::optional<HeldPlainLayout> held = text_.held_plain_layout(*kept.plain, params)) {
      keep_leaf(leaves_, traits, owner, params, *held->layout);
      const LeafAnswer answer =
          leaf_measure_answer(**held->layout, shaping_line_height(*kept.spec), rules);
      keep_unwrapped(kept, *held, params, answer);
      return answer;
    }
  }
  if (!kept.request) kept.request.emplace(RequestOf{*kept.spec, scale_, traits.editable});
  const MeasuredText measured = text_.measure_text(*kept.request, params, nullptr);
  if (cached_road(*kept.request)) keep_leaf(leaves_, traits, owner, params, measured);
  const LeafAnswer answer = leaf_measure_answer(measured, kept.request->style, rules);
  // The measure keeps the layout it made under the plain key.
  if (kept.plain && params.wrap == 0) {
    if (const std::optional<HeldPlainLayout> held = text_.held_plain_layout(*kept.plain, params))
      keep_unwrapped(kept, *held, params, answer);
  }
  return answer;
}

void CommitLeafMeasure::keep_unwrapped(KeptAnswer& kept, const HeldPlainLayout& held,
                                       const MeasureParams& params, LeafAnswer answer) {
  if (params.wrap == 0 && held.wrapped_alike_from)
    kept.unwrapped = Unwrapped{*held.layout, answer, *held.wrapped_alike_from};
}

namespace {

// The place of node `owner` in the ascending list of texts, `last` the
// place found last; the list's length for a node that is no text. Layout
// asks the texts of a row in turn, and again in turn under other
// constraints: the places beside the last one are tried before the list is
// searched.
std::size_t place_in(std::span<const std::uint32_t> texts, std::size_t& last, std::uint32_t owner) {
  for (const std::size_t at : {last + 1, last - 1, last}) {
    if (at < texts.size() && texts[at] == owner) return last = at;
  }
  const auto found = std::ranges::lower_bound(texts, owner);
  if (found == texts.end() || *found != owner) return texts.size();
  return last = static_cast<std::size_t>(found - texts.begin());
}

}  // namespace

// One sweep over the texts a step further from the node each: the loads
// of a sweep depend on none of that sweep's others, so they overlap.
LeafTexts::LeafTexts(std::span<const RetainedNode> nodes, std::span<const std::uint32_t> texts,
                     const TextContext& text, float scale)
    : texts_(texts) {
  // Each text's entry is made as its node is read, not all of them
  // beforehand: a list's texts span more than the cache holds, which a
  // pass that only cleared them would write out for this one to read back.
  read_.reserve(texts.size());
  for (const std::uint32_t i : texts) {
    if (i >= nodes.size()) base::fatal("leaf texts: a text beyond the node list");
    const RetainedNode& node = nodes[i];
    if (node.text) {
      read_.emplace_back(&**node.text, LeafTraits{.editable = editable(node)});
    } else {
      read_.emplace_back(nullptr, LeafTraits{});
    }
  }
  for (LeafText& read : read_) {
    if (read.spec == nullptr) continue;
    read.traits = leaf_traits(*read.spec, read.traits.editable);
    read.plain = plain_measure_key(*read.spec, scale, read.traits.editable);
  }
  const LeafLines unwrapped{0, 0.0f};
  // The index slot of each text's layout lies anywhere in the cache's
  // index: it is asked for a few texts before its lookup, and the key
  // kept meanwhile.
  constexpr std::size_t kSlotsAhead = 8;
  std::array<std::uint64_t, kSlotsAhead> keys{};
  const auto ask_slot = [&](std::size_t place) {
    const LeafText& read = read_[place];
    if (!read.plain) return;
    const std::uint64_t key =
        plain_layout_key(*read.plain, leaf_params(read.traits, scale, unwrapped));
    keys[place % kSlotsAhead] = key;
    __builtin_prefetch(text.layout_slot(key));
  };
  for (std::size_t place = 0; place < std::min(kSlotsAhead, read_.size()); ++place)
    ask_slot(place);
  for (std::size_t place = 0; place < read_.size(); ++place) {
    LeafText& read = read_[place];
    if (read.plain)
      read.unwrapped = text.find_plain_layout(
          *read.plain, leaf_params(read.traits, scale, unwrapped), keys[place % kSlotsAhead]);
    if (place + kSlotsAhead < read_.size()) ask_slot(place + kSlotsAhead);
  }
  // Each layout lies behind its entry, and each entry apart: the entries
  // are fetched well ahead of their reading, and the layouts, once their
  // entries are in, a few texts ahead.
  constexpr std::size_t kLayoutsAhead = 8;
  constexpr std::size_t kEntriesAhead = 2 * kLayoutsAhead;
  for (std::size_t place = 0; place < read_.size(); ++place) {
    if (place + kEntriesAhead < read_.size() && read_[place + kEntriesAhead].unwrapped)
      __builtin_prefetch(read_[place + kEntriesAhead].unwrapped->entry);
    if (place + kLayoutsAhead < read_.size() && read_[place + kLayoutsAhead].unwrapped)
      __builtin_prefetch(held_found_layout(*read_[place + kLayoutsAhead].unwrapped).layout->get());
    LeafText& read = read_[place];
    if (!read.unwrapped) continue;
    const TextLayout& layout = *held_found_layout(*read.unwrapped).layout;
    read.unwrapped_answer = leaf_measure_answer(*layout, shaping_line_height(*read.spec),
                                                leaf_rules(read.traits, scale, unwrapped));
    read.unwrapped_at = layout.counts();
  }
}

const LeafText* LeafTexts::find(std::uint32_t owner) {
  const std::size_t place = place_in(texts_, last_place_, owner);
  if (place == texts_.size() || read_[place].spec == nullptr) return nullptr;
  fetch_ahead(place);
  return &read_[place];
}

void LeafTexts::fetch_ahead(std::size_t place) {
  const std::size_t to = std::min(place + kFetchedAhead, read_.size());
  for (fetched_to_ = std::max(fetched_to_, place + 1); fetched_to_ < to; ++fetched_to_) {
    const LeafText& next = read_[fetched_to_];
    if (!next.unwrapped) continue;
    __builtin_prefetch(next.unwrapped->entry, 1);
    __builtin_prefetch(next.unwrapped_at, 1);
  }
}

std::size_t MeasuredLeaves::place_of(std::uint32_t owner) {
  return place_in(texts_, last_place_, owner);
}

std::uint32_t MeasuredLeaves::entry_at(std::size_t place) const {
  if (!entry_of_.empty()) return entry_of_[place];
  const auto found = std::ranges::find(entries_, place, &Kept::place);
  return found == entries_.end() ? kNone : static_cast<std::uint32_t>(found - entries_.begin());
}

void MeasuredLeaves::index_entries() {
  entry_of_.assign(texts_.size(), kNone);
  for (std::uint32_t e = 0; e < entries_.size(); ++e)
    entry_of_[entries_[e].place] = e;
  entries_.reserve(texts_.size());
}

void MeasuredLeaves::keep(std::uint32_t owner, const MeasureParams& params, MeasuredText measured,
                          bool may_elide) {
  const std::size_t place = place_of(owner);
  if (place == texts_.size()) return;
  if (const std::uint32_t entry = entry_at(place); entry != kNone) {
    Kept& kept = entries_[entry];
    kept.params = params;
    kept.measured = std::move(measured);
    kept.may_elide = may_elide;
    return;
  }
  // Room for a scan's worth up front: a commit that measures a few texts
  // then grows the list once, not at each doubling.
  if (entries_.empty()) entries_.reserve(kScanned);
  if (entry_of_.empty() && entries_.size() == kScanned) index_entries();
  if (!entry_of_.empty()) entry_of_[place] = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back({place, params, std::move(measured), may_elide});
}

// A text is kept at the parameters its final lay-out asks but for the
// width: its wrap, its alignment and whether it is edited are its own.
std::optional<MeasuredLeaves::Taken> MeasuredLeaves::take(std::size_t place, float width,
                                                          float scale) {
  if (place >= texts_.size()) return std::nullopt;
  const std::uint32_t entry = entry_at(place);
  if (entry == kNone) return std::nullopt;
  Kept& kept = entries_[entry];
  if (!kept.measured || kept.params.width != width || kept.params.scale != scale)
    return std::nullopt;
  Taken taken{std::move(*kept.measured), kept.params.editable, kept.may_elide};
  kept.measured.reset();
  return taken;
}

ElidedText ellipsize_line(TextContext& text, const TextSpec& spec, float scale, float width) {
  const std::optional<ElisionKey> key =
      elision_key(spec, scale, ElisionKind::OneLine, spec.truncate_at, width, 0);
  if (std::optional<ElidedText> hit = cached_elision(text, key)) return std::move(*hit);
  const std::vector<std::uint32_t> b = boundaries_of(spec.text);
  const std::size_t n = b.size() - 1;
  const auto split = [&](std::size_t kept) -> ByteRange {
    switch (spec.truncate_at) {
      case TextSpec::kCutStart:
        return cut_keeping(spec.text, b, 0, kept);
      case TextSpec::kCutMiddle:
        return cut_keeping(spec.text, b, kept - kept / 2, kept / 2);
      default:
        return cut_keeping(spec.text, b, kept, 0);
    }
  };
  Candidates candidates(text, spec, scale);
  const std::size_t kept = largest_fitting(n, [&](std::size_t h) {
    return candidates.shape(split(h), std::nullopt)->width <= width + kFitSlack;
  });
  const ByteRange cut = split(kept);
  ElidedText elided{candidates.shape(cut, std::nullopt), cut};
  keep_elision(text, key, elided);
  return elided;
}

std::optional<ElidedText> clamp_lines(TextContext& text, const TextSpec& spec, float scale,
                                      float width, const TextLayout& full) {
  const std::size_t limit = spec.line_limit;
  const std::vector<textlayout::Line>& lines = full->lines;
  if (limit == 0 || lines.empty()) return std::nullopt;
  if (lines.size() <= limit && last_line_extent(full) <= width + kFitSlack) return std::nullopt;
  const std::optional<ElisionKey> key =
      elision_key(spec, scale, ElisionKind::LineClamp, limit, width, spec.wrap != 0 ? 1 : 0);
  if (std::optional<ElidedText> hit = cached_elision(text, key)) return hit;
  const std::uint32_t window_start = lines[std::min(limit, lines.size()) - 1].text.start;
  std::vector<std::uint32_t> b = boundaries_of(spec.text);
  std::erase_if(b, [&](std::uint32_t at) { return at < window_start; });
  if (b.empty() || b.front() != window_start) b.insert(b.begin(), window_start);
  const auto total = static_cast<std::uint32_t>(spec.text.size());
  const auto cut_at = [&](std::size_t t) -> ByteRange {
    std::size_t i = t;
    while (i > 0 && blank_between(spec.text, b[i - 1], b[i]))
      --i;
    return {b[i], total};
  };
  Candidates candidates(text, spec, scale);
  const auto fits = [&](const TextLayout& l) {
    return l->lines.size() <= limit && last_line_extent(l) <= width + kFitSlack;
  };
  const std::size_t t = largest_fitting(
      b.size() - 1, [&](std::size_t i) { return fits(candidates.shape(cut_at(i), width)); });
  const ByteRange cut = cut_at(t);
  ElidedText elided{candidates.shape(cut, width), cut};
  keep_elision(text, key, elided);
  return elided;
}

bool edited_in_place(std::string_view before, std::string_view now) {
  const std::size_t shorter = std::min(before.size(), now.size());
  const std::size_t prefix = common_prefix_len(before, now);
  const std::size_t suffix = common_suffix_len(before, now);
  const std::size_t shared = prefix + std::min(suffix, shorter - prefix);
  const std::size_t longest = std::max(before.size(), now.size());
  return shared < longest && 2 * shared >= longest;
}

namespace {

// The last place from `place` on whose text lies before `end`: the texts
// ascend, so those before the end of a stretch that holds the text at
// `place` are in the stretch too. A stretch may hold a whole list's rows,
// so the search strides ahead, doubling its step, and halves back: it
// costs the log of the stretch's length, not the length.
std::size_t last_before(std::span<const std::uint32_t> texts, std::size_t place,
                        std::uint64_t end) {
  std::size_t before = place;
  std::size_t step = 1;
  std::size_t beyond = place + 1;
  while (beyond < texts.size() && texts[beyond] < end) {
    before = beyond;
    step *= 2;
    beyond = before + step;
  }
  const auto from = texts.begin() + static_cast<std::ptrdiff_t>(before + 1);
  const auto to = texts.begin() + static_cast<std::ptrdiff_t>(std::min(beyond, texts.size()));
  return static_cast<std::size_t>(std::lower_bound(from, to, end) - texts.begin()) - 1;
}

// The new list's ranges [first, second) that moved runs fill, by their
// starts; a run that begins where the last one ends extends its range, so
// that the rows of a list come to one. A flatten records its runs in list
// order, which needs no sort.
std::vector<std::pair<std::size_t, std::size_t>> moved_in_ranges(std::span<const ReuseRecord> runs,
                                                                 std::size_t new_count) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  out.reserve(runs.size());
  for (const ReuseRecord& r : runs) {
    if (r.carry != RunCarry::Moved || r.new_start >= new_count) continue;
    const std::size_t end = r.new_start + std::min(r.count, new_count - r.new_start);
    if (!out.empty() && out.back().second == r.new_start) {
      out.back().second = end;
    } else {
      out.emplace_back(r.new_start, end);
    }
  }
  if (!std::ranges::is_sorted(out)) std::ranges::sort(out);
  return out;
}

}  // namespace

std::vector<std::uint32_t> carry_text_layouts(std::span<RetainedNode> old_nodes,
                                              std::span<RetainedNode> new_nodes,
                                              std::span<const std::uint32_t> texts,
                                              std::span<const ReuseRecord> runs,
                                              TextContext& text) {
  std::vector<std::uint32_t> filled;
  // A first commit has nothing to hand on, and its texts are not read.
  if (old_nodes.empty()) return filled;
  IdCursor cursor;
  const auto moved_in = moved_in_ranges(runs, new_nodes.size());
  auto gap = moved_in.begin();
  for (std::size_t place = 0; place < texts.size(); ++place) {
    const std::uint32_t i = texts[place];
    if (i >= new_nodes.size()) base::fatal("text carry: a text beyond the node list");
    while (gap != moved_in.end() && gap->second <= i)
      ++gap;
    if (gap != moved_in.end() && gap->first <= i) {
      place = last_before(texts, place, gap->second);
      continue;
    }
    RetainedNode& now = new_nodes[i];
    // A tree built again as it was keeps each node at its index; the
    // cursor finds the others.
    const bool in_place = i < old_nodes.size() && old_nodes[i].node_id == now.node_id;
    const std::optional<std::size_t> at = in_place ? i : cursor.find(old_nodes, now.node_id);
    if (!at) continue;
    RetainedNode& old = old_nodes[*at];
    if (!old.text || !now.text) continue;
    const std::optional<MeasuredText>& taken = old.measured_text;
    const TextSpec& before = **old.text;
    const TextSpec& after = **now.text;
    bool gave = false;
    if (taken && !now.measured_text && std::holds_alternative<SharedParagraphs>(*taken) &&
        (editable(now) || wants_paragraphs(after, false))) {
      now.measured_text = taken;
      gave = true;
    }
    const bool key_changed = after.key_valid == 0 || after.key_scale != before.key_scale ||
                             after.layout_key != before.layout_key;
    // A node that kept its revision declares the text its old node did. The
    // key is tested first: a rebuilt text has none yet, and the revision
    // sits on a line the carry reads for nothing else.
    if (!key_changed && old.text_laid_at && !now.measured_text && now.revision == old.revision) {
      now.measured_text = taken;
      now.text_cut = old.text_cut;
      now.text_laid_at = old.text_laid_at;
      gave = true;
    }
    if (gave) filled.push_back(i);
    if (before.key_valid != 0 && key_changed && edited_in_place(before.text, after.text))
      text.invalidate_text(before.layout_key);
  }
  return filled;
}

namespace {

// What a text's lay-out at its width sets on its node: the mark and, with
// its cut, an elided layout in place of one too long.
void set_node_text(TextContext& text, RetainedNode& node, MeasuredText measured, float width,
                   float scale, const TextLaidAt& at, bool editable) {
  const float physical = width * scale;
  node.text_cut.reset();
  node.text_laid_at.reset();
  if (const TextLayout* layout = std::get_if<TextLayout>(&measured)) {
    const TextSpec& spec = **node.text;
    if (!editable && spec.secure == 0) node.text_laid_at = at;
    std::optional<ElidedText> elided;
    // A fading line runs on past its box, and paint fades its end.
    if (spec.single_line != 0 && spec.truncate_fade == 0 &&
        (*layout)->width > physical + kFitSlack) {
      elided = ellipsize_line(text, spec, scale, physical);
    } else {
      elided = clamp_lines(text, spec, scale, physical, *layout);
    }
    if (elided) {
      measured = std::move(elided->layout);
      node.text_cut = elided->cut;
    }
  }
  node.measured_text = std::move(measured);
}

// Kept apart from the loop that finds the texts to lay out: most texts of
// a frame are laid out already, and pass at the cost of a comparison.
[[gnu::noinline]] void layout_node_text(TextContext& text, RetainedNode& node, float width,
                                        float scale, const TextLaidAt& at, MeasuredLeaves& leaves,
                                        std::size_t place) {
  PhaseTimer timer(CommitPhase::Text);
  // A kept layout is one layout of a text that is not secure: unless the
  // text may be elided, it is the node's as it stands.
  if (std::optional<MeasuredLeaves::Taken> kept =
          leaves.take(place, measure_width(width, scale), scale)) {
    if (kept->may_elide || !std::holds_alternative<TextLayout>(kept->measured)) {
      set_node_text(text, node, std::move(kept->measured), width, scale, at, kept->editable);
      return;
    }
    node.text_cut.reset();
    node.text_laid_at.reset();
    if (!kept->editable) node.text_laid_at = at;
    node.measured_text = std::move(kept->measured);
    return;
  }
  if (!node.text) return;
  const TextSpec& spec = **node.text;
  MeasureParams params;
  params.editable = editable(node);
  params.scale = scale;
  params.wrap = final_wrap(spec);
  params.width = measure_width(width, scale);
  params.alignment = layout_alignment(spec);
  MeasuredText measured =
      text.measure_text(text_layout_request(spec, scale, params.editable), params,
                        node.measured_text ? &*node.measured_text : nullptr);
  set_node_text(text, node, std::move(measured), width, scale, at, params.editable);
}

// The new indexes of the texts of the moved runs that the last lay-out
// listed, by their old indexes, or the carry filled, ascending. The last
// lay-out's texts ascend, and so do the old starts of a list's rows: a
// cursor then walks the texts beside the runs, and a run that starts
// before the last one ended looks its texts up afresh.
std::vector<std::uint32_t> listed_in_runs(const CarriedTexts& carried) {
  std::vector<std::uint32_t> listed(carried.filled.begin(), carried.filled.end());
  const std::span<const std::uint32_t> last = carried.last.texts;
  if (!last.empty()) {
    auto next = last.begin();
    std::uint64_t old_end = 0;
    for (const ReuseRecord& r : carried.runs) {
      if (r.carry != RunCarry::Moved) continue;
      if (r.old_start < old_end) next = std::ranges::lower_bound(last, r.old_start);
      old_end = r.old_start + r.count;
      while (next != last.end() && *next < r.old_start)
        ++next;
      for (; next != last.end() && *next < old_end; ++next)
        listed.push_back(static_cast<std::uint32_t>(*next - r.old_start + r.new_start));
    }
  }
  if (!std::ranges::is_sorted(listed)) std::ranges::sort(listed);
  return listed;
}

// The moved runs of a list as stretches [first, second), joined where one
// begins where the last ends, as the rows of a list do; none when the runs
// do not lie in the list in index order, none past its end.
using Stretches = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
std::optional<Stretches> moved_stretches(std::span<const ReuseRecord> runs,
                                         std::size_t node_count) {
  Stretches stretches;
  std::uint64_t at = 0;
  for (const ReuseRecord& r : runs) {
    if (r.new_start < at || r.new_start > node_count || r.count > node_count - r.new_start)
      return std::nullopt;
    at = r.new_start + r.count;
    if (r.carry != RunCarry::Moved) continue;
    if (!stretches.empty() && stretches.back().second == r.new_start) {
      stretches.back().second = at;
    } else {
      stretches.emplace_back(r.new_start, at);
    }
  }
  return stretches;
}

// The texts of the moved runs whose layout stands as the last lay-out left
// it, asked in index order. Such a text's node is its old node as the last
// commit applied it: the flatten moved it over whole and nothing laid out
// over that list since, the carry passes moved runs by and no read-back of
// this commit reached it, so it holds the old node's box, insets, layout
// and mark. The last lay-out left that mark current unless it listed the
// text; with the same scale and epoch it still is, and laying the text out
// would keep it as it stands.
class StandingTexts {
 public:
  StandingTexts(Stretches stretches, const CarriedTexts& carried, const ReadBackReach& reach)
      : stretches_(std::move(stretches)),
        listed_(listed_in_runs(carried)),
        entered_(reach.entered.begin()),
        entered_end_(reach.entered.end()),
        rest_from_(reach.rest_from) {}

  // The end of the stretch from `i` on whose texts all stand; `i` itself
  // when its text does not.
  [[nodiscard]] std::uint64_t standing_to(std::uint32_t i) {
    while (stretch_ < stretches_.size() && stretches_[stretch_].second <= i)
      ++stretch_;
    if (stretch_ == stretches_.size() || stretches_[stretch_].first > i || i >= rest_from_)
      return i;
    while (entered_ != entered_end_ && *entered_ < i)
      ++entered_;
    while (next_listed_ < listed_.size() && listed_[next_listed_] < i)
      ++next_listed_;
    std::uint64_t limit = rest_from_;
    if (entered_ != entered_end_) limit = std::min<std::uint64_t>(limit, *entered_);
    if (next_listed_ < listed_.size())
      limit = std::min<std::uint64_t>(limit, listed_[next_listed_]);
    return std::min(stretches_[stretch_].second, limit);
  }

 private:
  Stretches stretches_;
  std::size_t stretch_ = 0;
  std::vector<std::uint32_t> listed_;
  std::size_t next_listed_ = 0;
  std::vector<std::uint32_t>::const_iterator entered_;
  std::vector<std::uint32_t>::const_iterator entered_end_;
  std::uint32_t rest_from_;
};

}  // namespace

LaidTexts lay_out_texts(TextContext& text, std::span<RetainedNode> nodes,
                        std::span<const std::uint32_t> texts, float scale, MeasuredLeaves&& leaves,
                        const CarriedTexts* carried, const ReadBackReach* reach) {
  LaidTexts laid{.texts = {}, .scale = scale, .epoch = text.layout_epoch()};
  std::optional<StandingTexts> standing;
  // Runs out of order leave every text to be read, and without a moved
  // run no text stands.
  if (carried != nullptr && reach != nullptr && carried->last.scale == scale) {
    std::optional<Stretches> moved = moved_stretches(carried->runs, nodes.size());
    if (moved && !moved->empty()) standing.emplace(std::move(*moved), *carried, *reach);
  }
  const std::uint64_t last_epoch = carried != nullptr ? carried->last.epoch : 0;
  // The stretch [i, stands_to) of the text last asked, all of whose texts
  // stand.
  std::uint64_t stands_to = 0;
  for (std::size_t place = 0; place < texts.size(); ++place) {
    const std::uint32_t i = texts[place];
    if (standing && i >= stands_to) stands_to = standing->standing_to(i);
    if (i < stands_to && text.layout_epoch() == last_epoch) {
      place = last_before(texts, place, stands_to);
      continue;
    }
    if (i >= nodes.size()) base::fatal("text layout: node out of range");
    RetainedNode& node = nodes[i];
    const float width = std::max(node.size.x - node.insets[0] - node.insets[2], 0.0f);
    const TextLaidAt at{width, scale, text.layout_epoch()};
    if (node.text_laid_at == at && node.measured_text) continue;
    layout_node_text(text, node, width, scale, at, leaves, place);
    laid.texts.push_back(i);
  }
  return laid;
}

std::uint64_t next_text_generation() {
  static std::atomic<std::uint64_t> generations{0};
  return generations.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace tarn::commit
