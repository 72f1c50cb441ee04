#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace base {

// The ids changed since the reader last cleared the list, listed while they
// are few: a reader keeping records by those ids looks up the ones listed
// rather than each record. Past `Limit` notes every id counts as changed,
// as each does before the first clearing of a list that starts so.
template <class Id, std::size_t Limit>
class ChangeList {
 public:
  enum class Start : bool { Listing, All };
  explicit ChangeList(Start start) : all_(start == Start::All) {}

  // Inline, and its listing apart: a first frame notes each node it
  // mounts, where every id counts already.
  [[gnu::always_inline]] void note(Id id) {
    if (!all_) list(id);
  }
  void mark_all() {
    all_ = true;
    ids_.clear();
  }
  void clear() {
    all_ = false;
    ids_.clear();
  }
  [[nodiscard]] bool all() const { return all_; }
  [[nodiscard]] bool none() const { return !all_ && ids_.empty(); }
  // Whether `id` may have changed: always, once every id counts.
  [[nodiscard]] bool may_include(Id id) const {
    return all_ || std::ranges::find(ids_, id) != ids_.end();
  }
  // Each id once or more, in no order; empty when `all()`.
  [[nodiscard]] const std::vector<Id>& ids() const { return ids_; }

 private:
  [[gnu::noinline]] void list(Id id) {
    if (ids_.size() == Limit) {
      mark_all();
      return;
    }
    ids_.push_back(id);
  }

  std::vector<Id> ids_;
  bool all_;
};

}  // namespace base
