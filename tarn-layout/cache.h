#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/flexgrid/layout.h"

namespace tarn {

// One size-only measurement: keys and the measured border box.
struct CacheSlot {
  std::uint64_t size_key = 0;
  std::uint64_t parent_key = 0;
  float width = 0.0f;
  float height = 0.0f;
};

// Measurement slots a node's cache holds in all, and those of them held
// inline: as many as a text leaf is usually asked.
inline constexpr int kCacheSlots = 9;
inline constexpr int kInlineSlots = 3;

// The inline part of a node's cache: the first measurement slots and the
// final layout's keys, size and content size (its first baseline is the
// node's `baseline`).
struct CacheInline {
  std::array<CacheSlot, kInlineSlots> slots;
  std::uint64_t final_size_key = 0;
  std::uint64_t final_parent_key = 0;
  flexgrid::Size<float> final_size;
  flexgrid::Size<float> final_content_size;
  std::uint8_t slot_kinds = 0;  // two bits per inline slot, from bit 0
};

// What the final layout's output holds beyond the inline part.
struct CacheFinalRest {
  flexgrid::Point<std::optional<float>> first_baselines;
  flexgrid::CollapsibleMargin top_margin;
  flexgrid::CollapsibleMargin bottom_margin;
  bool margins_collapse_through = false;
  std::vector<flexgrid::PendingAbsolute> pending;
};

// Made on first need: the slots past the inline ones and the final
// output's rest.
struct CacheExtra {
  // Read only while the node's cache flags say the final output has a
  // rest: a plain output stored later leaves it stale.
  std::optional<CacheFinalRest> final_rest;
  std::array<CacheSlot, kCacheSlots - kInlineSlots> slots;
  std::uint16_t slot_kinds = 0;  // two bits per slot past the inline ones, from bit 0
};

struct LayoutNode;

// Lookup and store of a node's cached layouts; run mode 2 never hits.
[[nodiscard]] std::optional<flexgrid::LayoutOutput> cache_get(
    LayoutNode& node, const flexgrid::LayoutRequest& request);
void cache_store(LayoutNode& node, const flexgrid::LayoutRequest& request,
                 const flexgrid::LayoutOutput& output);
// Keeps only the mode bits; every entry becomes invalid.
void clear_node_cache(LayoutNode& node);
// No entry of the node's cache is valid.
[[nodiscard]] bool node_cache_empty(const LayoutNode& node);

// The keys of a request, exposed for tests.
[[nodiscard]] std::uint64_t cache_size_key(const flexgrid::LayoutRequest& request);
[[nodiscard]] std::uint64_t cache_parent_key(const flexgrid::LayoutRequest& request);
[[nodiscard]] std::uint32_t cache_kind(const flexgrid::LayoutRequest& request);
[[nodiscard]] std::uint32_t cache_mode(const flexgrid::LayoutRequest& request);

}  // namespace tarn
