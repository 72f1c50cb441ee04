#include "tarn-layout/unpacked_styles.h"

#include <cstring>
#include <memory>
#include <type_traits>

#include "base/fx_hash.h"

namespace tarn {

static_assert(std::is_trivially_destructible_v<flexgrid::BoxStyle>,
              "unpacked styles are given back without being destroyed");

void UnpackedStyles::begin_layout(std::size_t count) {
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

std::array<std::uint64_t, 7> data_words(const PackedStyle& packed) {
  static_assert(offsetof(PackedStyle, boxed) == 40 && sizeof(PackedStyle) == 64);
  std::array<std::uint64_t, 7> words{};
  std::memcpy(words.data(), &packed, 40);
  std::memcpy(words.data() + 5, reinterpret_cast<const unsigned char*>(&packed) + 48, 16);
  return words;
}

std::uint64_t words_hash(const std::array<std::uint64_t, 7>& w) {
  return base::fx_hash(w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
}

}  // namespace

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
    if (e.style == nullptr) {
      // Each node is unpacked once a layout, so the room suffices.
      const flexgrid::BoxStyle& style =
          *std::construct_at(styles_.get() + used_++, unpack_box_style(packed));
      e = {words, &style};
      if (2 * used_ > table_.size()) grow_table();
      return style;
    }
    if (e.words == words) return *e.style;
  }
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
