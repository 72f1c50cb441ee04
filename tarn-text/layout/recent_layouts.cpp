/*
 * Keeps weak handles to recent layouts in a ring and finds the one whose text a new text can best
 * be edited from. A handle whose layout has gone is passed over, so the ring keeps no layout
 * alive.
 */
#include "tarn-text/layout/recent_layouts.h"

#include "platform/textlayout/text_edit.h"

namespace tarn {

namespace {

// Below this many bytes a text shapes about as fast as it is compared.
constexpr std::size_t kWorthReusing = 32;

}  // namespace

void RecentLayouts::remember(const TextLayout& layout) {
  if (layout->text.size() < kWorthReusing) return;
  layouts_[next_] = layout.downgrade();
  next_ = (next_ + 1) % layouts_.size();
}

std::optional<TextLayout> RecentLayouts::source_for(std::string_view text) const {
  if (text.size() < kWorthReusing) return std::nullopt;
  std::optional<TextLayout> best;
  // Starting at half the length sets the bar to meet: a text of 100 bytes needs 50 kept.
  uint64_t best_kept = text.size() / 2;
  for (const base::Weak<textlayout::Layout>& weak : layouts_) {
    std::optional<TextLayout> layout = weak.upgrade();
    if (!layout) continue;
    const uint64_t kept = textlayout::find_text_edit((*layout)->text, text).kept(text.size());
    if (kept < best_kept) continue;
    best_kept = kept;
    best = std::move(layout);
  }
  return best;
}

}  // namespace tarn
