/*
 * Groups mask requests whose outline parameters and row count agree, then fills a group while
 * reusing one row preparation wherever the row centres allow it. Callers pass a group's index list
 * from group_fill_requests to fill_group; fill_one handles a single mask without grouping. Both
 * fills borrow one thread-local scratch for their whole run, so neither may start inside the other
 * on the same thread.
 */
#include "tarn-text/outline/fill_requests.h"

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>

#include "base/fatal.h"
#include "base/fx_hash.h"

namespace tarn {
namespace {

using GroupKey = std::array<uint32_t, 7>;

// The key leaves out pen_x, x0 and width, which matter only in fill_rows, and first_row, which
// fill_group checks through the row centres. Floats enter as bits, so 0.0 and -0.0 land in
// different groups.
GroupKey group_key(const FillRequest& r) {
  const FillParams& o = r.outline;
  return {o.record, o.hint, std::bit_cast<uint32_t>(o.scale), std::bit_cast<uint32_t>(o.radius),
          o.mode,   r.rows, std::bit_cast<uint32_t>(o.pen_y)};
}

struct GroupKeyHash {
  size_t operator()(const GroupKey& key) const {
    uint64_t h = 0;
    for (const uint32_t w : key)
      h = base::fx_add(h, w);
    return static_cast<size_t>(h);
  }
};

// The thread's scratch, borrowed by one fill at a time.
class BorrowedScratch {
 public:
  BorrowedScratch() {
    if (state().borrowed) base::fatal("outline fill: the thread's fill scratch is already in use");
    state().borrowed = true;
  }
  ~BorrowedScratch() { state().borrowed = false; }
  BorrowedScratch(const BorrowedScratch&) = delete;
  BorrowedScratch& operator=(const BorrowedScratch&) = delete;
  FillScratch& get() { return state().scratch; }

 private:
  struct State {
    FillScratch scratch;
    bool borrowed = false;
  };
  static State& state() {
    thread_local State s;
    return s;
  }
};

bool same_row_centres(const FillScratch& s, const FillRequest& r) {
  for (uint32_t j = 0; j < r.rows; ++j) {
    const float c = row_centre(r.outline.pen_y, r.first_row, j);
    // Written as a negated equality so that a NaN centre counts as different and forces a new
    // preparation.
    if (!(c == s.row_centres.at(j))) return false;
  }
  return true;
}

void prepare(FillScratch& s, std::span<const OutlineTexel> texels, const FillRequest& r,
             FillStats* stats) {
  prepare_rows(s, texels, r.outline, r.first_row, r.rows);
  if (stats != nullptr) {
    stats->pieces += s.pieces.size();
    ++stats->preparations;
  }
}

}  // namespace

std::vector<std::vector<uint32_t>> group_fill_requests(std::span<const FillRequest> requests) {
  std::vector<std::vector<uint32_t>> groups;
  std::unordered_map<GroupKey, size_t, GroupKeyHash> by_key;
  for (uint32_t i = 0; i < requests.size(); ++i) {
    // groups.size() is the index a new group is about to take, so the matching emplace_back must
    // follow before the index is used.
    auto [it, added] = by_key.try_emplace(group_key(requests[i]), groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  return groups;
}

void fill_group(const FillGroupJob& job) {
  BorrowedScratch borrowed;
  FillScratch& s = borrowed.get();
  const size_t n = std::min(job.indices.size(), job.masks.size());
  for (size_t i = 0; i < n; ++i) {
    const FillRequest& r = job.requests[job.indices[i]];
    if (i == 0 || !same_row_centres(s, r)) prepare(s, job.texels, r, job.stats);
    // fill_rows appends, so old bytes in the mask would otherwise stay in front of the new ones.
    job.masks[i].clear();
    fill_rows(s, r.outline.mode, r.outline.pen_x, r.x0, r.width, r.rows, job.masks[i], job.stats);
  }
}

void fill_one(std::span<const OutlineTexel> texels, const FillParams& outline, uint32_t x0,
              uint32_t first_row, uint32_t width, uint32_t rows, std::vector<uint8_t>& out) {
  BorrowedScratch borrowed;
  FillScratch& s = borrowed.get();
  prepare_rows(s, texels, outline, first_row, rows);
  fill_rows(s, outline.mode, outline.pen_x, x0, width, rows, out, nullptr);
}

}  // namespace tarn
