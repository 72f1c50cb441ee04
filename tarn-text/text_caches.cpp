// The text context's thin shaping entry points, its shaped-text cache and
// the upkeep of its caches: the trim once per applied frame, and the
// eviction of layouts one frame step created.
#include "tarn-text/text_caches.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "tarn-text/context.h"
#include "tarn-text/fonts/keys.h"
#include "tarn-text/layout/cache_upkeep.h"
#include "tarn-text/layout/direction.h"

namespace tarn {

namespace {

// Advanced once per eviction step, skipping 0.
thread_local uint32_t step_marks = 0;

TextDirection node_direction(const TextDescription& node) {
  switch (node.direction_mode) {
    case DirectionSource::Explicit:
      return text_direction(node.direction == 1);
    case DirectionSource::FirstStrong: {
      StrongDirection d = first_strong_direction(node.text, true);
      return text_direction(d == StrongDirection::RightToLeft ||
                            (d == StrongDirection::None && node.direction == 1));
    }
    case DirectionSource::Unspecified:
      break;
  }
  return TextDirection::Unspecified;
}

std::optional<float> tagged_width(uint32_t width_tag, float width) {
  if (width_tag == 0) return std::nullopt;
  return width;
}

}  // namespace

uint32_t text_cache_cost(std::string_view text) {
  uint64_t cost = 64 * uint64_t{text.size()} + 2048;
  return static_cast<uint32_t>(std::min<uint64_t>(cost, UINT32_MAX));
}

SharedShapedText TextContext::shaped_text(std::string_view text, uint64_t text_hash,
                                          const TextStyle& style, float scale) {
  base::KeyHasher hasher;
  hasher.write(text_hash);
  hasher.write(hash_text_and_style({}, {}, style, scale));
  uint64_t key = hasher.finish();
  if (const ShapedTextEntry* hit = shaped_texts_.use(key, generation_)) return hit->shaped;
  ShapeRequest r;
  r.text = text;
  r.style = style;
  r.scale = scale;
  auto shaped = SharedShapedText::make(build_cluster_glyph_set(shape(r), text));
  shaped_texts_.insert_or_assign(key, ShapedTextEntry{shaped, generation_, text_cache_cost(text)});
  return shaped;
}

TextLayout TextContext::shape_text_node(const TextDescription& node, float scale,
                                        uint32_t width_tag, float width, uint8_t alignment) {
  ShapeRequest r;
  r.text_key = node.text_key;
  r.text = node.text;
  r.spans = node.spans;
  r.blocks = node.blocks;
  r.inline_items = node.inline_items;
  r.style = node.style;
  r.scale = scale;
  r.max_width = tagged_width(width_tag, width);
  r.alignment = alignment;
  r.no_wrap = node.no_wrap;
  r.allow_pretty = node.allow_pretty;
  r.cache_mode = node.uncached ? CacheMode::FreshBuilder : CacheMode::UseCaches;
  r.direction = node_direction(node);
  return shape(r);
}

TextLayout TextContext::shape_for_paint(std::string_view text, std::span<const TextSpan> spans,
                                        const TextStyle& style, float scale, uint32_t width_tag,
                                        float width, uint32_t flags) {
  ShapeRequest r;
  r.text = text;
  r.spans = spans;
  r.style = style;
  r.scale = scale;
  r.max_width = tagged_width(width_tag, width);
  r.no_wrap = (flags & 1) != 0;
  r.direction = static_cast<TextDirection>(static_cast<uint8_t>(flags >> 8));
  r.alignment = static_cast<uint8_t>(flags >> 16);
  return shape(r);
}

TextLayout TextContext::shape_for_motion(std::string_view text, const TextStyle& style,
                                         float scale) {
  // Without width, alignment or blocks the layout key is the text key.
  uint64_t key = hash_text_layout_key(text, {}, style, scale, false, {});
  bool held = layout_cache_.contains(key);
  std::optional<uint64_t> mapped;
  if (auto it = text_keys_.find(key); it != text_keys_.end()) mapped = it->second;
  ShapeRequest r;
  r.text = text;
  r.style = style;
  r.scale = scale;
  TextLayout layout = shape(r);
  if (!held) {
    layout_cache_.erase(key);
    if (mapped) {
      text_keys_[key] = *mapped;
    } else if (text_keys_.erase(key) != 0) {
      ++text_key_drops_;
    }
  }
  return layout;
}

void TextContext::trim_caches() {
  settle_text_tables();
  drop_invalidated_texts();
  layout_cache_.trim(generation_, kTextCacheBudget);
  end_paragraph_commit(paragraphs);
  drop_unmapped_text_keys();
  shaped_texts_.trim(generation_, kTextCacheBudget);
  truncation_cache_.trim(generation_, kTextCacheBudget);
  generation_ += 1;
}

void TextContext::trim_idle_caches() {
  settle_text_tables();
  const uint32_t g = generation_ - 1;
  layout_cache_.trim(g, 0);
  drop_unmapped_text_keys();
  shaped_texts_.trim(g, 0);
  truncation_cache_.trim(g, 0);
}

// An edited text's entries are found by its key: its layouts through the
// layout key it was last shaped under and those listed beside it, and its
// elisions only when it has any. Paragraph lists are few (long texts
// alone have them) and are looked over whole.
void TextContext::drop_invalidated_texts() {
  if (invalidated_text_keys_.empty()) return;
  for (const uint64_t text_key : invalidated_text_keys_) {
    drop_layouts_of(text_key);
    drop_truncations_of(text_key);
  }
  std::erase_if(paragraphs.cache, [&](const auto& kv) {
    return invalidated_text_keys_.contains(kv.second.text_key);
  });
  invalidated_text_keys_.clear();
}

void TextContext::drop_layouts_of(uint64_t text_key) {
  if (const auto mapped = text_keys_.find(text_key); mapped != text_keys_.end())
    drop_text_layout(text_key, mapped->second);
  const auto beside = layouts_beside_.find(text_key);
  if (beside == layouts_beside_.end()) return;
  std::vector<uint64_t>& keys = beside->second;
  const size_t listed = keys.size();
  std::erase_if(keys, [&](uint64_t key) { return drop_text_layout(text_key, key); });
  layouts_listed_beside_ -= listed - keys.size();
  if (keys.empty()) layouts_beside_.erase(beside);
}

bool TextContext::drop_text_layout(uint64_t text_key, uint64_t layout_key) {
  const auto it = layout_cache_.find(layout_key);
  if (it == layout_cache_.end() || it->second.text_key != text_key) return true;
  if (it->second.generation == generation_) return false;
  layout_cache_.erase(it);
  return true;
}

void TextContext::drop_truncations_of(uint64_t text_key) {
  if (!truncated_texts_.contains(text_key)) return;
  bool left = false;
  truncation_cache_.erase_if([&](const auto& kv) {
    if (kv.second.layout_key != text_key) return false;
    if (kv.second.generation != generation_) return true;
    left = true;
    return false;
  });
  if (!left) truncated_texts_.erase(text_key);
}

void TextContext::note_layout_beside(uint64_t text_key, uint64_t layout_key) {
  std::vector<uint64_t>& keys = layouts_beside_[text_key];
  if (std::ranges::find(keys, layout_key) != keys.end()) return;
  keys.push_back(layout_key);
  ++layouts_listed_beside_;
}

// A text stays listed after its entries were evicted, until it is edited
// or the list outgrows what the caches hold: each list is then made again
// from its cache, at a cost spread over the entries that grew it. Asked
// before a trim, while the caches hold what the frame used: a frame that
// makes and evicts many layouts does not make the lists again each time.
void TextContext::settle_text_tables() {
  constexpr size_t kSlack = 64;
  if (truncated_texts_.size() > truncation_cache_.size() + kSlack) {
    truncated_texts_.clear();
    for (const auto& [key, entry] : truncation_cache_)
      truncated_texts_.insert(entry.layout_key);
  }
  if (layouts_listed_beside_ > layout_cache_.size() + kSlack) {
    layouts_beside_.clear();
    layouts_listed_beside_ = 0;
    for (const auto& [key, entry] : layout_cache_) {
      const auto mapped = text_keys_.find(entry.text_key);
      if (mapped != text_keys_.end() && mapped->second == key) continue;
      layouts_beside_[entry.text_key].push_back(key);
      ++layouts_listed_beside_;
    }
  }
}

// After a drop every text key maps to a cached layout, and a key mapped
// since maps to one cached then. Its text owns that layout unless a hit
// mapped it to another text's, which only keys that collide make and
// which marks `foreign_mappings_`: so only a layout erased or taken over
// by another text since can leave a key unmapped, and the cache notes each
// with the text that owned it. While the notes are few and no key maps to
// another text's layout, the keys of the noted texts alone are asked;
// else each key is, whether its layout is among those noted.
void TextContext::drop_unmapped_text_keys() {
  const ErasedKeys& erased = layout_cache_.erased_keys();
  if (erased.none()) return;
  const bool dropped = erased.all() || foreign_mappings_ ? drop_keys_mapped_to_erased()
                                                         : drop_keys_of_erased_owners(erased);
  if (dropped) ++text_key_drops_;
  layout_cache_.forget_erased_keys();
}

bool TextContext::drop_keys_of_erased_owners(const ErasedKeys& erased) {
  bool dropped = false;
  for (const ErasedEntry& e : erased.ids()) {
    const auto it = text_keys_.find(e.owner);
    if (it == text_keys_.end() || it->second != e.key || !lost_layout(e.owner, e.key)) continue;
    text_keys_.erase(it);
    dropped = true;
  }
  return dropped;
}

bool TextContext::drop_keys_mapped_to_erased() {
  return std::erase_if(text_keys_, [&](const auto& kv) {
           return layout_cache_.may_have_erased(kv.second) && lost_layout(kv.first, kv.second);
         }) != 0;
}

bool TextContext::lost_layout(uint64_t text_key, uint64_t layout_key) {
  const auto it = layout_cache_.find(layout_key);
  if (it == layout_cache_.end()) return true;
  if (it->second.text_key != text_key) foreign_mappings_ = true;
  return false;
}

// A text stays mapped until keys leave `text_keys_`: while none left since
// its layout last saw it mapped, the look-up would find it and change
// nothing.
void TextContext::map_text_of_hit(LayoutCacheEntry& hit, uint64_t text_key, uint64_t layout_key) {
  const bool own = hit.text_key == text_key;
  if (own && hit.mapped_at_drops == text_key_drops_) return;
  const bool mapped = text_keys_.try_emplace(text_key, layout_key).second;
  if (own) {
    hit.mapped_at_drops = text_key_drops_;
  } else if (mapped) {
    foreign_mappings_ = true;
  }
}

void TextContext::invalidate_text(uint64_t text_key) {
  invalidated_text_keys_.insert(text_key);
}

std::optional<TruncationEntry> TextContext::find_truncation(uint64_t key) {
  const TruncationEntry* hit = truncation_cache_.use(key, generation_);
  if (hit == nullptr) return std::nullopt;
  return *hit;
}

void TextContext::keep_truncation(uint64_t key, TextLayout layout, uint64_t cut_start,
                                  uint64_t cut_end, uint64_t layout_key) {
  const uint64_t elided_bytes = layout->text.size();
  const uint64_t cost = std::min<uint64_t>(64 * elided_bytes + 2048, UINT32_MAX);
  truncation_cache_.insert_or_assign(
      key, TruncationEntry{std::move(layout), cut_start, cut_end, layout_key, generation_,
                           static_cast<uint32_t>(cost)});
  truncated_texts_.insert(layout_key);
}

std::unordered_set<uint64_t> TextContext::layout_cache_keys() const {
  std::unordered_set<uint64_t> keys;
  keys.reserve(layout_cache_.size());
  for (const auto& [key, entry] : layout_cache_)
    keys.insert(key);
  return keys;
}

size_t TextContext::evict_new_layouts(const std::unordered_set<uint64_t>& before, uint64_t budget) {
  step_marks += 1;
  if (step_marks == 0) step_marks = 1;
  const uint32_t m = step_marks;
  size_t marked = 0;
  layout_cache_.mark_each([&](uint64_t key, LayoutCacheEntry& entry) {
    if (before.contains(key)) return;
    entry.step = m;
    ++marked;
  });
  struct Candidate {
    uint64_t key;
    uint32_t age;
    uint32_t cost;
  };
  std::vector<Candidate> candidates;
  uint64_t sum = 0;
  for (const auto& [key, entry] : layout_cache_) {
    if (entry.step == 0 || entry.layout.strong_count() != 1) continue;
    candidates.push_back({key, m - entry.step, entry.cost});
    sum += entry.cost;
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.age != b.age ? a.age > b.age : a.cost > b.cost;
  });
  for (const Candidate& c : candidates) {
    if (sum <= budget) break;
    layout_cache_.erase(c.key);
    sum -= c.cost;
  }
  drop_unmapped_text_keys();
  return marked;
}

}  // namespace tarn
