#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tarn {

// A per-node table of plain records or numbers (a display list's paint
// records and keep entries, the keep decision's hashes). A pass sizes the
// table for overwrite when it writes every node's row before anything
// reads it, so the rows a growing tree adds are written once rather than
// filled with defaults first. Every other way of sizing the table fills
// new rows with the default row.
template <class Row>
class NodeRows {
 public:
  // Rows are bytes a pass writes whole: a number, or a plain aggregate of
  // trivial parts, lives in the bytes allocated for it, with no construction.
  static_assert(std::is_trivially_copyable_v<Row> && std::is_trivially_destructible_v<Row> &&
                (std::is_aggregate_v<Row> || std::is_arithmetic_v<Row>));
  static_assert(alignof(Row) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  NodeRows() = default;
  NodeRows(const NodeRows& other) { *this = other; }
  NodeRows(NodeRows&& other) noexcept { swap(other); }
  ~NodeRows() = default;

  NodeRows& operator=(const NodeRows& other) {
    if (this == &other) return *this;
    size_ = 0;
    reserve(other.size_);
    copy_into(rows_.get(), other.rows_.get(), other.size_);
    size_ = other.size_;
    return *this;
  }
  NodeRows& operator=(NodeRows&& other) noexcept {
    NodeRows(std::move(other)).swap(*this);
    return *this;
  }
  void swap(NodeRows& other) noexcept {
    std::swap(rows_, other.rows_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  friend void swap(NodeRows& a, NodeRows& b) noexcept { a.swap(b); }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  Row* data() { return rows_.get(); }
  [[nodiscard]] const Row* data() const { return rows_.get(); }
  Row& operator[](std::size_t i) { return rows_[i]; }
  const Row& operator[](std::size_t i) const { return rows_[i]; }
  Row* begin() { return data(); }
  Row* end() { return data() + size_; }
  [[nodiscard]] const Row* begin() const { return data(); }
  [[nodiscard]] const Row* end() const { return data() + size_; }

  void clear() { size_ = 0; }

  // `n` rows; those past the old size hold `value`.
  void resize(std::size_t n, const Row& value = Row{}) {
    const std::size_t old = size_;
    resize_for_overwrite(n);
    if (n > old) std::fill(data() + old, data() + n, value);
  }
  void assign(std::size_t n, const Row& value) {
    clear();
    resize(n, value);
  }

  // `n` rows; those past the old size are the caller's to write before
  // anything reads them.
  void resize_for_overwrite(std::size_t n) {
    if (n > capacity_) reserve(size_ == 0 ? n : std::max(n, 2 * capacity_));
    size_ = n;
  }

 private:
  struct Release {
    void operator()(Row* rows) const { ::operator delete(rows); }
  };

  static void copy_into(Row* to, const Row* from, std::size_t n) {
    if (n != 0) std::memcpy(to, from, n * sizeof(Row));
  }

  // Storage for `n` rows holding the current ones.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::unique_ptr<Row[], Release> rows(static_cast<Row*>(::operator new(n * sizeof(Row))));
    copy_into(rows.get(), rows_.get(), size_);
    rows_ = std::move(rows);
    capacity_ = n;
  }

  std::unique_ptr<Row[], Release> rows_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tarn
