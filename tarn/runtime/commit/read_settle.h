#pragma once

#include <functional>

namespace tarn {

struct CommitOutput;
struct ReadRefreshCx;

// Right after the view was built: while an answer the build read has
// changed, `rebuild` throws the build away and builds again (twice at
// most); the table then keeps only the keys the latest build read.
void settle_layout_reads(const ReadRefreshCx& cx, CommitOutput& built,
                         const std::function<void(CommitOutput&)>& rebuild);

}  // namespace tarn
