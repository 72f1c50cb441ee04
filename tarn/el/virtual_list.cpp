/*
 * Works out which rows of a long list to build for a scroll offset, and how much blank space
 * stands in for the rest. Row heights are estimates until measured; they feed a lazily rebuilt
 * array of row tops, which binary searches turn into row ranges. update_window widens the visible
 * rows, adds nearby kept rows, records an anchor row and stores the window with its spacers. Rows
 * are identified by key, so anchors and kept rows can be found again after indexes change,
 * provided rebuild_key_index has run on the new keys.
 */
#include "tarn/el/virtual_list.h"

#include <algorithm>
#include <cmath>

#include "base/fatal.h"

namespace tarn {

// Rows that stay built above the end of a list that follows its end, so rows
// appended there appear without moving the window.
static constexpr std::size_t kFollowEndRows = 32;

// Counts itself as a reader while it lives, since a rebuild may reallocate the tops it views. It
// must not outlive the list that owns the counter.
RowTopsRead::RowTopsRead(std::span<const float> tops, int* readers)
    : tops_(tops), readers_(readers) {
  ++*readers_;
}

RowTopsRead::~RowTopsRead() {
  --*readers_;
}

void VirtualList::check_row(std::size_t row) const {
  if (row >= row_count()) base::fatal("virtual list row index beyond the rows");
}

// Holds one entry more than there are rows, without padding and with a gap after the last row.
// Heights 10 and 20 with gap 4 give 0, 14 and 38. The flag turns a reentrant rebuild or read into
// a fatal error.
void VirtualList::rebuild_tops() const {
  if (tops_readers_ > 0 || tops_rebuilding_) base::fatal("virtual list tops rebuilt while in use");
  tops_rebuilding_ = true;
  std::size_t n = row_count();
  tops_.resize(n + 1);
  tops_[0] = 0.0f;
  for (std::size_t i = 0; i < n; ++i)
    tops_[i + 1] = tops_[i] + heights[i] + gap;
  tops_stale_ = false;
  tops_rebuilding_ = false;
}

const std::vector<float>& VirtualList::current_tops() const {
  if (tops_rebuilding_) base::fatal("virtual list tops read while rebuilt");
  if (tops_stale_ || tops_.size() != row_count() + 1) rebuild_tops();
  return tops_;
}

RowTopsRead VirtualList::row_tops() const {
  // Brought up to date before the reader is counted, because a rebuild with a live reader is
  // fatal.
  const std::vector<float>& tops = current_tops();
  return RowTopsRead(tops, &tops_readers_);
}

// The measurement is stored even when the height is unchanged, which shields the row from later
// estimates; the tops go stale only on a real difference.
void VirtualList::record_height(std::size_t row, float height, std::uint64_t generation) {
  check_row(row);
  measurements[row] = height;
  stamps[row] = generation;
  if (heights[row] != height) {
    heights[row] = height;
    tops_stale_ = true;
  }
}

void VirtualList::set_estimate(float value) {
  if (value == estimate) return;
  estimate = value;
  for (std::size_t i = 0; i < row_count(); ++i) {
    if (!measurements[i]) heights[i] = value;
  }
  tops_stale_ = true;
}

void VirtualList::set_gap(float value) {
  if (value == gap) return;
  gap = value;
  tops_stale_ = true;
}

// Binary search for the number of leading rows that satisfy pred, which is also the index of the
// first that does not. Once pred turns false it must stay false for later rows.
template <class Pred>
std::size_t VirtualList::count_rows(Pred pred) const {
  std::size_t lo = 0, hi = row_count();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The top of row i, or for i equal to the row count the bottom of the last row, without its
// trailing gap.
float VirtualList::edge(std::size_t i) const {
  std::size_t n = row_count();
  if (i > n) base::fatal("virtual list row index beyond the rows");
  const std::vector<float>& tops = current_tops();
  if (n == 0) return 0.0f;
  return i < n ? tops[i] : tops[n] - gap;
}

float VirtualList::bottom_of(std::size_t row) const {
  return current_tops()[row + 1] - gap;
}

float VirtualList::max_offset() const {
  float m = padding_top + edge(row_count()) + padding_bottom - viewport;
  return m > 0.0f ? m : 0.0f;
}

// A row whose bottom lies exactly at o counts as passed. The result is the row count when no row
// reaches below o.
std::size_t VirtualList::first_below(float o) const {
  return count_rows([&](std::size_t r) { return o >= padding_top + bottom_of(r); });
}

RowRange VirtualList::visible_range(float offset, bool follow_end) const {
  if (row_count() == 0) return {};
  float max = max_offset();
  float o = follow_end ? max : std::clamp(offset, 0.0f, max);
  const std::vector<float>& tops = current_tops();
  std::size_t first = first_below(o);
  std::size_t end = count_rows([&](std::size_t r) { return o + viewport > padding_top + tops[r]; });
  return {first, std::max(first, end)};
}

// Covers two viewports on either side of the visible one: at offset 1000 with a viewport of 200,
// the rows between 600 and 1600.
RowRange VirtualList::overscan_range(float offset) const {
  const std::vector<float>& tops = current_tops();
  std::size_t first = first_below(offset - 2.0f * viewport);
  std::size_t end =
      count_rows([&](std::size_t r) { return offset + 3.0f * viewport > padding_top + tops[r]; });
  return {first, end};
}

// Asks for a shift once the view comes within the margin of an end of the built rows that still
// has rows beyond it. With a builder and a viewport of 100, rows built from 300 on are too few
// below offset 475, taking no top padding. Both margins stay under the two viewports of
// overscan_range.
bool VirtualList::needs_shift(float offset, bool force) const {
  std::size_t n = row_count();
  if (n == 0) return false;
  if (force) return window_end != n;
  float margin = (has_builder ? 1.75f : 0.5f) * viewport;
  if (offset < space_before + padding_top + margin && window_start > 0) return true;
  if (window_end < n) {
    float b = window_end == 0 ? 0.0f : current_tops()[window_end] - gap;
    return offset + viewport > padding_top + b - margin;
  }
  return false;
}

void VirtualList::set_window(std::size_t start, std::size_t end) {
  std::size_t n = row_count();
  if (start > n || end > n) base::fatal("virtual list window beyond the rows");
  window_start = start;
  window_end = std::max(start, end);
  space_before = edge(start);
  // For heights 10, 20 and 30 with gap 4, building only row 1 leaves 14 before and 34 after. An
  // empty window splits the whole extent of 68 between the two spacers.
  space_after = start < end ? edge(n) - (current_tops()[window_end] - gap) : edge(n) - edge(start);
}

namespace {

// The window shrinks to half a viewport around the visible rows; pinned rows
// are kept built, above the visible rows always, below them for free.
RowRange narrow_to_pinned(const VirtualList& list, RowRange overscan, std::size_t visible_first,
                          std::size_t visible_end, const KeySet& pinned) {
  float half = 0.5f * list.viewport;
  std::size_t start = std::max(visible_first, overscan.first);
  std::size_t h = std::max(start, visible_end);
  std::size_t taken_up = start;
  float taken = 0.0f;
  // Pinned rows add to the height taken but do not stop the walk; the first unpinned row after
  // half a viewport does. With half at 50 and unpinned rows of 20, three are taken, as the test
  // precedes the addition.
  for (std::size_t i = start; i-- > overscan.first;) {
    bool is_pinned = pinned.contains(list.row_keys[i]);
    if (!is_pinned && taken >= half) break;
    taken += list.heights[i] + list.gap;
    taken_up = i;
  }
  std::size_t down = std::min(overscan.end, h);
  float counted = 0.0f;
  for (; down < overscan.end; ++down) {
    if (pinned.contains(list.row_keys[down])) continue;
    if (counted >= half) break;
    counted += list.heights[down] + list.gap;
  }
  return {taken_up, std::max(down, taken_up)};
}

}  // namespace

void VirtualList::update_window(float offset, bool follow_end, const KeySet* pinned_set) {
  float max = max_offset();
  // A NaN offset stands for the end of the list.
  float c = follow_end ? max : (std::isnan(offset) ? max : std::min(offset, max));
  RowRange window = overscan_range(c);
  if (!follow_end && pinned_set) {
    const std::vector<float>& tops = current_tops();
    std::size_t top_above =
        count_rows([&](std::size_t r) { return padding_top + tops[r] < c + viewport; });
    window = narrow_to_pinned(*this, window, visible_range(c, false).first, top_above, *pinned_set);
  }
  // Kept rows are measured against this fixed copy, not the growing window, so one kept row cannot
  // bring a farther one within reach.
  RowRange narrowed = window;
  float reach = 2.0f * viewport;
  for (const std::string& key : keep) {
    std::optional<std::size_t> row = index_of_key(key);
    if (!row) continue;
    std::size_t r = *row;
    if (r < narrowed.first && edge(narrowed.first) - edge(r) <= reach) {
      window.first = std::min(window.first, r);
    } else if (r >= narrowed.end) {
      float end_bottom = narrowed.end == 0 ? 0.0f : bottom_of(narrowed.end - 1);
      if (bottom_of(r) - end_bottom <= reach) window.end = std::max(window.end, r + 1);
    }
  }
  anchor = follow_end || at_end ? std::nullopt : capture_anchor(c);
  if (follow_end) {
    // Guards the unsigned subtraction: an end of 100 gives 68, an end of 20 gives 0.
    std::size_t floor = window.end >= kFollowEndRows ? window.end - kFollowEndRows : 0;
    window.first = std::min(window.first, floor);
  }
  set_window(window.first, std::max(window.end, window.first));
}

std::optional<RowAnchor> VirtualList::capture_anchor(float offset) const {
  RowRange visible = visible_range(offset, false);
  const std::vector<float>& tops = current_tops();
  // The first measured visible row is preferred; the first visible one serves when none has been
  // measured.
  for (std::size_t r = visible.first; r < visible.end; ++r) {
    if (measurements[r]) return RowAnchor{row_keys[r], padding_top + tops[r]};
  }
  if (visible.first < row_count())
    return RowAnchor{row_keys[visible.first], padding_top + tops[visible.first]};
  return std::nullopt;
}

std::optional<RowAnchor> VirtualList::anchor_at(float offset) const {
  const float extent = max_offset();
  const float t = std::isnan(offset) ? extent : std::min(offset, extent);
  const std::size_t row = first_below(t);
  if (row >= row_count()) return std::nullopt;
  return RowAnchor{row_keys[row], padding_top + current_tops()[row]};
}

// How far the anchor row has moved since it was captured: if rows above it grew by 12, the result
// is 12. Without an anchor, or once its key is gone, it is 0.
float VirtualList::anchor_offset() const {
  if (!anchor) return 0.0f;
  std::optional<std::size_t> row = index_of_key(anchor->key);
  if (!row) return 0.0f;
  return padding_top + current_tops()[*row] - anchor->top;
}

// A nested list does not pass the follow flag on; following the end becomes a plain offset that
// also counts trailing_space.
std::pair<float, bool> VirtualList::local_offset(float offset, bool follow_end) const {
  float local = offset - list_offset;
  bool follows = follow_end;
  if (nested) {
    follows = false;
    if (follow_end)
      local = padding_top + edge(row_count()) + padding_bottom + trailing_space - viewport;
  }
  return {local > 0.0f ? local : 0.0f, follows};
}

std::pair<float, bool> VirtualList::scroll_target(float offset, bool follow_end) {
  auto target = local_offset(offset, follow_end);
  // Set once a nested list's whole content, padding included, lies above the offset; update_window
  // then captures no anchor.
  at_end = nested && target.first >= padding_top + edge(row_count()) + padding_bottom;
  return target;
}

std::optional<std::size_t> VirtualList::index_of_key(std::string_view key) const {
  if (auto it = primary_.find(hash_(key)); it != primary_.end()) {
    check_row(it->second);
    if (row_keys[it->second] == key) return it->second;
  }
  if (!collisions_.empty()) {
    if (auto it = collisions_.find(key); it != collisions_.end()) return it->second;
  }
  return std::nullopt;
}

bool VirtualList::has_built_row(std::string_view key) const {
  const std::optional<std::size_t> row = index_of_key(key);
  return row && *row >= window_start && *row < window_end;
}

namespace {

constexpr std::uint64_t kKeyPrefixBase = 0x9e3779b97f4a7c15ull;

}  // namespace

// Hashes a range of keys from two prefixes, modulo 2^64, so equal key sequences agree wherever
// they stand. For row hashes a, b, c and base B, rows 1 to 3 give (aB² + bB + c) - aB² = bB + c.
// The loop raises B to the range's length by squaring.
std::uint64_t VirtualList::keys_hash(std::size_t first, std::size_t end) const {
  if (first >= end || end > row_count()) base::fatal("virtual list key range beyond the rows");
  if (key_prefix_.size() != row_count() + 1)
    base::fatal("virtual list keys hashed before their index was built");
  std::uint64_t power = 1;
  for (std::uint64_t base = kKeyPrefixBase, n = end - first; n != 0; n >>= 1) {
    if ((n & 1) != 0) power *= base;
    base *= base;
  }
  return key_prefix_[end] - key_prefix_[first] * power;
}

void VirtualList::rebuild_key_index() {
  primary_.clear();
  collisions_.clear();
  key_prefix_.assign(1, 0);
  key_prefix_.reserve(row_count() + 1);
  for (std::size_t i = 0; i < row_count(); ++i) {
    const std::string& key = row_keys[i];
    const std::uint64_t hash = hash_(key);
    key_prefix_.push_back(key_prefix_.back() * kKeyPrefixBase + hash);
    auto [it, inserted] = primary_.try_emplace(hash, i);
    // The first key with a given hash goes into primary_, and different keys sharing that hash go
    // into collisions_. A repeated key fails one of the two tests and is fatal.
    bool unique =
        inserted || (row_keys[it->second] != key && collisions_.try_emplace(key, i).second);
    if (!unique) base::fatal("virtual row keys must be unique");
  }
}

// While rows_changed is set, an outdated row is due at once only if pinned. Otherwise its key is
// noted in pending, which lets row_is_stale report it later.
bool VirtualList::row_needs_measure(std::size_t row, std::uint64_t generation) {
  check_row(row);
  if (stamps[row] < generation && (!rows_changed || pinned.contains(row_keys[row]))) return true;
  pending.insert(row_keys[row]);
  return false;
}

// A row that is not reported stale has its key added to keep, once, and update_window then holds
// it in the window if it is near enough.
bool VirtualList::row_is_stale(std::size_t row, std::uint64_t generation) {
  check_row(row);
  if (stamps[row] < generation && (!rows_changed || pending.contains(row_keys[row]))) return true;
  if (std::find(keep.begin(), keep.end(), row_keys[row]) == keep.end())
    keep.push_back(row_keys[row]);
  return false;
}

}  // namespace tarn
