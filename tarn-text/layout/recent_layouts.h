#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/rc.h"
#include "tarn-text/layout/text_layout.h"

namespace tarn {

// The layouts shaped last, held weakly: a text edited from one of them, as
// typing into a field edits its text, takes the glyphs the edit leaves
// from it instead of shaping the whole text again.
class RecentLayouts {
 public:
  void remember(const TextLayout& layout);
  // The layout whose text shares the most with `text`, when the text is
  // long enough to gain and keeps at least half of it.
  [[nodiscard]] std::optional<TextLayout> source_for(std::string_view text) const;
  void clear() { layouts_ = {}; }

 private:
  std::array<base::Weak<textlayout::Layout>, 4> layouts_;
  std::size_t next_ = 0;
};

}  // namespace tarn
