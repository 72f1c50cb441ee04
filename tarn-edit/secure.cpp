/*
 * Turns secure mode on and off and maps offsets between the stored text and the text shown. The
 * shown text is the text itself, one bullet for each character, or a fixed row of bullets for a
 * secure multi-line field. `masked_text` makes that choice and the offset methods repeat it, so
 * they must change together.
 */
#include <algorithm>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/edit_modes.h"
#include "tarn-edit/text_offsets.h"

namespace tarn {

namespace {

constexpr std::string_view kBullet = "\u2022";
constexpr std::uint64_t kFixedMaskBullets = 12;
// U+2022 takes three bytes in UTF-8, so the row is 36 bytes long.
constexpr std::uint64_t kFixedMaskBytes = kFixedMaskBullets * 3;

std::string bullets(std::uint64_t n) {
  std::string out;
  out.reserve(n * kBullet.size());
  for (std::uint64_t i = 0; i < n; ++i)
    out += kBullet;
  return out;
}

}  // namespace

void EditBuffer::set_secure(bool on) {
  secure = on;
  if (on) {
    // A new history drops the steps that hold readable text; another holder of the old pointer
    // keeps its own.
    history = std::make_shared<EditHistory>();
    if (!std::holds_alternative<GroupIdle>(group_start)) group_start = GroupSuspended{};
    styles.clear();
    blocks.clear();
    soft_breaks.clear();
    typing_styles.reset();
    cancel_composition();
    return;
  }
  // The suspended group restarts from the state at this moment, not from the one before secure
  // mode.
  if (std::holds_alternative<GroupSuspended>(group_start)) {
    normalize();
    group_start = snapshot();
  }
}

std::string EditBuffer::masked_text() const {
  if (!secure || revealed) return std::string(text.view());
  // The fixed count hides the length; only emptiness shows.
  if (line_mode == LineMode::MultiLine)
    return text.empty() ? std::string() : bullets(kFixedMaskBullets);
  return bullets(character_count(text));
}

DisplayText EditBuffer::display_text() const {
  if (secure || !composition) return {masked_text(), std::nullopt};
  // The composition stands in for the selection without changing `text`: "abcd" with [1, 3)
  // selected and "xyz" composed shows "axyzd" and the range {1, 4}.
  const std::uint64_t s = floor_boundary(text, std::min(anchor, head));
  const std::uint64_t e = floor_boundary(text, std::max(anchor, head));
  std::string shown;
  shown.reserve(text.size() - (e - s) + composition->text.size());
  shown += text.substr(0, s);
  shown += composition->text.view();
  shown += text.substr(e);
  return {std::move(shown), std::pair{s, s + composition->text.size()}};
}

std::uint64_t EditBuffer::text_to_display_offset(std::uint64_t t) const {
  const std::uint64_t at = std::min<std::uint64_t>(t, text.size());
  if (!secure || revealed) return at;
  // Every offset maps to the end of the row, and back to the end of the text.
  if (line_mode == LineMode::MultiLine) return text.empty() ? 0 : kFixedMaskBytes;
  return kBullet.size() * character_count(text.substr(0, at));
}

std::uint64_t EditBuffer::display_to_text_offset(std::uint64_t d) const {
  if (!secure || revealed) return std::min<std::uint64_t>(d, text.size());
  if (line_mode == LineMode::MultiLine) return text.size();
  // An offset inside a bullet rounds down: 7 gives two characters, which in "aéb" is byte 3.
  const std::uint64_t characters = d / kBullet.size();
  const std::string_view t = text;
  std::size_t i = 0;
  for (std::uint64_t c = 0; c < characters && i < t.size(); ++c)
    i += base::decode_utf8(t, i).length;
  return i;
}

std::pair<std::uint64_t, std::uint64_t> EditBuffer::text_to_display_range(std::uint64_t s,
                                                                          std::uint64_t e) const {
  if (masked_field(*this))
    return s != e && !text.empty() ? std::pair<std::uint64_t, std::uint64_t>{0, kFixedMaskBytes}
                                   : std::pair<std::uint64_t, std::uint64_t>{0, 0};
  return {text_to_display_offset(s), text_to_display_offset(e)};
}

std::vector<DisplayRange> EditBuffer::display_ranges(std::uint64_t s, std::uint64_t e) const {
  if (s >= e || (secure && !revealed)) return {};
  s = floor_boundary(text, s);
  e = floor_boundary(text, e);
  if (s >= e) return {};
  if (!composition || secure) return {{s, e}};
  const std::uint64_t cs = floor_boundary(text, std::min(anchor, head));
  const std::uint64_t ce = floor_boundary(text, std::max(anchor, head));
  const std::uint64_t k = composition->text.size();
  // The display text is longer by `k - (ce - cs)` after the composition.
  auto shifted = [&](std::uint64_t at) { return at + k - (ce - cs); };
  // The part under the composition has no place on display. With five bytes composed over [3, 5),
  // the range [1, 8) gives [1, 3) and [8, 11).
  if (e <= cs) return {{s, e}};
  if (s >= ce) return {{shifted(s), shifted(e)}};
  std::vector<DisplayRange> out;
  if (s < cs) out.push_back({s, cs});
  if (e > ce) out.push_back({cs + k, shifted(e)});
  return out;
}

}  // namespace tarn
