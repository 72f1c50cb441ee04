#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tarn {

// One version per state cell id: a cell's version rises whenever its value
// changes, so a recorded (id, version) pair tells whether a read still holds.
class StateVersionTable {
 public:
  // 0 for an id the table has never seen.
  [[nodiscard]] std::uint64_t version(std::uint32_t id) const;
  void bump(std::uint32_t id);

 private:
  std::vector<std::uint64_t> versions_;
};

struct StateCellRead {
  std::uint32_t id = 0;
  std::uint64_t version = 0;

  friend bool operator==(const StateCellRead&, const StateCellRead&) = default;
};

// Which state cells a section of work reads, between begin and end; sections
// nest.
void state_read_begin();
// The ids read since the matching begin, ascending and without repeats, each
// with its current version. Without a matching begin: nothing.
std::vector<StateCellRead> state_read_end();
// Called by every state cell read.
void note_state_read(std::uint32_t id);

// The calling thread's version table.
StateVersionTable& state_versions();

}  // namespace tarn
