#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/rc.h"
#include "tarn-core/instance.h"
#include "tarn-text/layout/text_layout.h"
#include "tarn/runtime/paint/records/display_list.h"

namespace tarn {

class GlyphAtlas;

// The glyph records one paragraph of one node produced, kept so that an
// unchanged text is copied rather than emitted again.
struct GlyphRunCacheEntry {
  std::uint64_t node_id = 0;
  base::Weak<textlayout::Layout> layout;  // a dead layout never hits
  std::vector<Instance> instances;
  std::vector<GlyphPageUse> pages;  // atlas area the run covers, one entry per page
  std::uint64_t content_hash = 0;
  std::uint64_t item_count = 0;  // draw items the run stands for
  std::uint64_t last_used = 0;   // paint pass
};

// The runtime's glyph runs by (node id, layout).
class GlyphRunCache {
 public:
  // At the start of every paint pass; every 64th pass drops the runs not
  // used for 64 passes.
  void begin_pass();
  [[nodiscard]] std::uint64_t pass() const { return pass_; }

  // On a hit: appends the run's records, credits its atlas pages as
  // emission would have, counts its items and returns true.
  bool replay(std::uint64_t node_id, const TextLayout& layout, std::uint64_t content_hash,
              std::vector<Instance>& out, GlyphAtlas& atlas, std::uint64_t& draw_items);
  void store(const TextLayout& layout, GlyphRunCacheEntry entry);

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  // Runs copied rather than emitted, since the cache was made.
  [[nodiscard]] std::uint64_t hits() const { return hits_; }

 private:
  struct Key {
    std::uint64_t node_id = 0;
    std::uint64_t layout = 0;  // the layout record's address
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };

  std::unordered_map<Key, GlyphRunCacheEntry, KeyHash> entries_;
  std::uint64_t pass_ = 0;
  std::uint64_t hits_ = 0;
};

}  // namespace tarn
