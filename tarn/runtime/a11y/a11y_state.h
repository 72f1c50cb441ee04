#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "platform/atspi/node.h"
#include "tarn/runtime/a11y/a11y_plan.h"

namespace tarn {

// What was last sent for one node id.
struct NodeCacheEntry {
  atspi::Node node;
  std::uint64_t stamp = 0;
  std::uint32_t generation = 0;
};

// Everything outside the element stamps that can change the tree; only
// equality matters.
struct ChangeFingerprint {
  bool valid = false;
  std::uint64_t commits = 0;
  std::uint64_t scroll_offsets = 0;
  std::uint64_t fields = 0;
  std::uint64_t focus = 0;
  std::uint64_t title = 0;
  std::uint64_t tooltip = 0;
  float width = 0.0f;
  float height = 0.0f;
  float scale = 0.0f;
  std::uint32_t announcements = 0;

  // Equal in everything but the scroll offsets and the fields.
  [[nodiscard]] bool same_structure(const ChangeFingerprint& o) const;
  friend bool operator==(const ChangeFingerprint&, const ChangeFingerprint&) = default;
};

// The accessibility state of one window; it exists while the bridge wants
// the window's tree.
struct A11yState {
  std::vector<A11yRefreshEntry> refresh;
  std::vector<A11yRefreshEntry> text_fields;
  // The fields exposed in pieces, re-windowed by the refresh.
  std::vector<std::uint32_t> long_fields;
  std::string title;
  ChangeFingerprint fingerprint;
  std::unordered_map<std::uint64_t, NodeCacheEntry, base::NodeIdHash> cache;
  std::uint32_t generation = 0;
  bool structure_changed = false;
  bool location_changed = false;
  bool full_pending = false;
  bool announcement_hold = false;

  // The bridge activated the window: a full build follows, with the title
  // given; an existing cache stays.
  static void activate(std::optional<A11yState>& slot, std::string title);
};

}  // namespace tarn
