#pragma once

// What a handler asks of the text selection, carried out against the built
// elements and, for a target that is not built, against the rows of the
// window's virtual lists, built off screen with their row builders.

#include "tarn/runtime/selection/selectable.h"
#include "tarn/runtime/selection/selection_store.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

class VirtualListTable;

// The most rows not built that a request looks through when no row key
// names its target.
inline constexpr std::uint64_t kRequestRowBudget = 10000;

void apply_selection_request(const SelectableView& view, VirtualListTable& lists,
                             SelectionStore& store, SelectionTracking& tracking,
                             const SelectionRequest& request);

// Whether row key `key` may hold what `target` names: it is the key, the
// target goes on below it, or one of the target's segments is the key.
[[nodiscard]] bool row_key_matches(std::string_view target, std::string_view key);

}  // namespace tarn
