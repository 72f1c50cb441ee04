#include "tarn-layout/unpacked_styles.h"

#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/fx_hash.h"

namespace tarn {

static_assert(std::is_trivially_destructible_v<flexgrid::BoxStyle>,
              "unpacked styles are given back without being destroyed");

// Handed styles stand in the shared room, which a tree small enough for
// slots of its own would write over.
void UnpackedStyles::begin_layout(std::size_t count) {
  if (std::exchange(handed_, false) && count <= room_ && count > kOwnSlots) {
    count_ = count;
    filled_.resize(count, 0);
    return;
  }
  count_ = count;
  filled_.assign(count, 0);
  if (count > room_) {
    of_node_ = std::make_unique_for_overwrite<const flexgrid::BoxStyle*[]>(count);
    styles_.reset();
    styles_ = std::unique_ptr<flexgrid::BoxStyle, StyleRoomFree>(
        std::allocator<flexgrid::BoxStyle>().allocate(count), StyleRoomFree{count});
    room_ = count;
  }
  used_ = 0;
  table_.assign(table_.size(), Entry{});
}

namespace {

// Word by word: copied as two blocks, the words went through the stack on
// their way to the hash.
std::array<std::uint64_t, 7> data_words(const PackedStyle& packed) {
  static_assert(offsetof(PackedStyle, boxed) == 40 && sizeof(PackedStyle) == 64);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&packed);
  const auto word = [bytes](std::size_t at) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes + at, sizeof(w));
    return w;
  };
  return {word(0), word(8), word(16), word(24), word(32), word(48), word(56)};
}

// The words are summed each turned its own way and mixed by one multiply,
// not chained through seven: every node a layout or a first frame's
// flatten unpacks hashes its style, and a table of a few styles, whose
// words are compared on a match, needs no more spread than that.
[[gnu::always_inline]] inline std::uint64_t words_hash(const std::array<std::uint64_t, 7>& w) {
  const std::uint64_t sum = (w[0] + std::rotl(w[1], 9)) +
                            (std::rotl(w[2], 18) + std::rotl(w[3], 27)) +
                            (std::rotl(w[4], 36) + std::rotl(w[5], 45)) + std::rotl(w[6], 54);
  const std::uint64_t mixed = sum * base::kFxMultiplier;
  return mixed ^ (mixed >> 32);
}

// Word by word, inline: a call to compare 56 bytes cost as much as the
// hash.
[[gnu::always_inline]] inline bool same_words(const std::array<std::uint64_t, 7>& a,
                                              const std::array<std::uint64_t, 7>& b) {
  return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3]) | (a[4] ^ b[4]) |
          (a[5] ^ b[5]) | (a[6] ^ b[6])) == 0;
}

}  // namespace

bool UnpackedStyles::hand_over(std::uint32_t node, const PackedStyle& packed, std::size_t room) {
  if (!handed_) {
    begin_layout(room);
    handed_ = true;
  }
  if (node >= filled_.size() || used_ == room_) {
    handed_ = false;
    return false;
  }
  of_node_[node] = packed.is_boxed() ? packed.boxed : &shared(packed);
  filled_[node] = 1;
  return true;
}

const flexgrid::BoxStyle& UnpackedStyles::unpack(std::uint32_t node, const PackedStyle& packed) {
  if (packed.is_boxed()) return *packed.boxed;
  if (count_ > kOwnSlots) return shared(packed);
  return *std::construct_at(styles_.get() + node, unpack_box_style(packed));
}

const flexgrid::BoxStyle& UnpackedStyles::shared(const PackedStyle& packed) {
  if (table_.empty()) table_.resize(16);
  const DataWords words = data_words(packed);
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = words_hash(words) & mask;; at = (at + 1) & mask) {
    Entry& e = table_[at];
    if (e.style == nullptr) return add_shared(e, packed);
    if (same_words(e.words, words)) return *e.style;
  }
}

// Each node is unpacked once a layout, so the room suffices.
const flexgrid::BoxStyle& UnpackedStyles::add_shared(Entry& open, const PackedStyle& packed) {
  const flexgrid::BoxStyle& style =
      *std::construct_at(styles_.get() + used_++, unpack_box_style(packed));
  open = {data_words(packed), &style};
  if (2 * used_ > table_.size()) grow_table();
  return style;
}

void UnpackedStyles::grow_table() {
  std::vector<Entry> old = std::exchange(table_, std::vector<Entry>(2 * table_.size()));
  const std::size_t mask = table_.size() - 1;
  for (const Entry& e : old) {
    if (e.style == nullptr) continue;
    std::size_t at = words_hash(e.words) & mask;
    while (table_[at].style != nullptr)
      at = (at + 1) & mask;
    table_[at] = e;
  }
}

}  // namespace tarn
