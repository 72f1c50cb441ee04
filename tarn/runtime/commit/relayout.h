#pragma once

#include <cstdint>

namespace tarn {

class Runtime;
struct CommitOutput;

namespace commit {

enum class RelayoutAnswer : std::uint8_t { Relaid = 0, NotApplicable = 3 };

// Lays the retained tree out again at the runtime's window size, without
// building the view: the output holds the new node list and the laid-out
// store. Not applicable without a retained tree; the caller then runs the
// full build.
RelayoutAnswer relayout(Runtime& rt, CommitOutput& out);

}  // namespace commit
}  // namespace tarn
