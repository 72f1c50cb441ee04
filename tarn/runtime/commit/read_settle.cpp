#include "tarn/runtime/commit/read_settle.h"

#include <algorithm>

#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/queries/selection_reads.h"

namespace tarn {
namespace {

// A build that keeps reading new answers is built at most this many times
// more in one commit.
constexpr int kMaxReadRebuilds = 2;

}  // namespace

void settle_layout_reads(const ReadRefreshCx& cx, CommitOutput& built,
                         const std::function<void(CommitOutput&)>& rebuild) {
  LayoutReadTable& table = cx.table;
  if (built.read_requests.empty()) {
    // Most views read nothing: their empty table is left as it is.
    if (!table.requests.empty() || !table.answers.empty() || !table.selection_rects->empty())
      table = LayoutReadTable{};
    return;
  }
  for (int rebuilds = 0;;) {
    const ReadTree tree{built.nodes, {}};
    if (!refresh_reads_changed(cx, &built.read_requests, &tree, false)) break;
    rebuild(built);
    if (++rebuilds == kMaxReadRebuilds) {
      const ReadTree last{built.nodes, {}};
      refresh_reads_changed(cx, &built.read_requests, &last, true);
      break;
    }
  }
  table.requests = built.read_requests;
  std::erase_if(table.answers, [&](const auto& entry) {
    return std::ranges::none_of(table.requests,
                                [&](const LayoutReadRequest& r) { return r.key == entry.first; });
  });
  if (!table.answers.contains(kSelectionReadKey))
    table.selection_rects = base::Rc<std::vector<Rect>>::make();
}

}  // namespace tarn
