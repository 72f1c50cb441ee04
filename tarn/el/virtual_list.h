#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tarn/memo/key_hash.h"
#include "tarn/states/states.h"

namespace tarn {

using KeySet = std::unordered_set<std::string, KeyPathHash, std::equal_to<>>;

// A row range, end exclusive.
struct RowRange {
  std::size_t first = 0;
  std::size_t end = 0;

  friend bool operator==(const RowRange&, const RowRange&) = default;
};

struct RowAnchor {
  std::string key;
  float top = 0.0f;  // padding_top + the row's top when the anchor was taken

  friend bool operator==(const RowAnchor&, const RowAnchor&) = default;
};

// The row tops as a reader holds them: any number of readers at a time,
// never while the array is rebuilt.
class RowTopsRead {
 public:
  RowTopsRead(std::span<const float> tops, int* readers);
  ~RowTopsRead();
  RowTopsRead(const RowTopsRead&) = delete;
  RowTopsRead& operator=(const RowTopsRead&) = delete;

  [[nodiscard]] std::span<const float> tops() const { return tops_; }

 private:
  std::span<const float> tops_;
  int* readers_;
};

// The geometry of one virtual stack: every row's height, their running tops,
// the window of built rows and an anchor row that keeps the visible rows in
// place while rows above them change. Lengths are points along the stack.
class VirtualList {
 public:
  using KeyHashFn = std::uint64_t (*)(std::string_view);

  // `hash` keys the row index; only tests pass another than `key_hash`.
  explicit VirtualList(KeyHashFn hash = key_hash) : hash_(hash) {}

  // Rows.
  [[nodiscard]] std::size_t row_count() const { return row_keys.size(); }
  [[nodiscard]] RowTopsRead row_tops() const;
  // Records a laid-out height taken in measure generation `generation`.
  void record_height(std::size_t row, float height, std::uint64_t generation);
  // A changed estimate becomes the height of every row never measured.
  void set_estimate(float estimate);
  void set_gap(float gap);
  void mark_tops_stale() { tops_stale_ = true; }

  // Geometry.
  [[nodiscard]] float edge(std::size_t i) const;
  [[nodiscard]] float max_offset() const;
  [[nodiscard]] RowRange visible_range(float offset, bool follow_end) const;
  [[nodiscard]] RowRange overscan_range(float offset) const;
  [[nodiscard]] bool needs_shift(float offset, bool force) const;
  void set_window(std::size_t start, std::size_t end);
  void update_window(float offset, bool follow_end, const KeySet* pinned);
  [[nodiscard]] std::optional<RowAnchor> capture_anchor(float offset) const;
  // The first row whose bottom edge lies below `offset`, held at most at
  // the largest offset (NaN stands for it), with its top; none past the
  // last row.
  [[nodiscard]] std::optional<RowAnchor> anchor_at(float offset) const;
  [[nodiscard]] float anchor_offset() const;
  // The offset within the list, and the follow-end flag as it applies here.
  [[nodiscard]] std::pair<float, bool> local_offset(float offset, bool follow_end) const;
  std::pair<float, bool> scroll_target(float offset, bool follow_end);

  // Keys.
  [[nodiscard]] std::optional<std::size_t> index_of_key(std::string_view key) const;
  // Whether a row of the window is keyed `key`.
  [[nodiscard]] bool has_built_row(std::string_view key) const;
  // Rebuilds the key index from the row keys; equal keys stop the program.
  void rebuild_key_index();
  // A hash of the keys of rows [first, end) in order, at the cost of one
  // row whatever the range: what a selection through the rows keeps.
  [[nodiscard]] std::uint64_t keys_hash(std::size_t first, std::size_t end) const;
  bool row_needs_measure(std::size_t row, std::uint64_t generation);
  bool row_is_stale(std::size_t row, std::uint64_t generation);

  std::vector<std::string> row_keys;
  std::vector<float> heights;
  std::vector<std::optional<float>> measurements;
  std::vector<std::uint64_t> stamps;

  float viewport = 0.0f;
  float padding_top = 0.0f;
  float padding_bottom = 0.0f;
  float gap = 0.0f;
  float estimate = 0.0f;
  float list_offset = 0.0f;
  float trailing_space = 0.0f;

  std::size_t window_start = 0;
  std::size_t window_end = 0;
  float space_before = 0.0f;
  float space_after = 0.0f;

  std::optional<RowAnchor> anchor;

  bool nested = false;
  bool at_end = false;
  bool has_builder = false;
  bool rows_changed = false;
  bool survivors = false;

  // Shared with the runtime: rows it wants near the window, rows it keeps
  // built, and rows `row_needs_measure` passed over.
  std::vector<std::string> keep;
  KeySet pinned;
  KeySet pending;

  // The last row builder, when it declared its keys stable.
  std::optional<StateTypeId> stable_builder;
  std::string viewport_path;
  std::uint64_t id = 0;

 private:
  void rebuild_tops() const;
  [[nodiscard]] const std::vector<float>& current_tops() const;
  // How many rows, from the first, satisfy a condition that holds for a prefix.
  template <class Pred>
  [[nodiscard]] std::size_t count_rows(Pred pred) const;
  [[nodiscard]] float bottom_of(std::size_t row) const;
  [[nodiscard]] std::size_t first_below(float offset) const;
  void check_row(std::size_t row) const;

  mutable std::vector<float> tops_{0.0f};
  mutable bool tops_stale_ = true;
  mutable int tops_readers_ = 0;
  mutable bool tops_rebuilding_ = false;
  KeyHashFn hash_;
  std::unordered_map<std::uint64_t, std::size_t> primary_;
  // Polynomial prefix hashes of the row keys' hashes, one more than rows.
  std::vector<std::uint64_t> key_prefix_{0};
  std::unordered_map<std::string, std::size_t, KeyPathHash, std::equal_to<>> collisions_;
};

}  // namespace tarn
