#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/rc.h"
#include "tarn/el/semantics.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

struct FocusRecord {
  std::optional<std::string> focused_key;
  std::uint8_t focus_visible = 0;
  std::uint8_t focus_visible_memory = 0;
  // Where focus goes back to when the element that took it leaves.
  std::optional<std::string> return_to;
};

// Focus and its hand-over across a commit: the requests that wait for the
// next one, the key focused before it, and what it lost.
struct FocusState {
  FocusRecord focus;
  std::optional<FocusRequest> pending_focus_request;
  std::optional<FocusRequest> deferred_focus_request;
  std::optional<std::string> focus_snapshot;
  std::uint8_t focus_lost = 0;
  // The editors of active fields that left the tree, while they live: a
  // field of one of them that comes back does not take focus as new.
  std::vector<base::Weak<EditorIdentity>> vanished_editors;
};

}  // namespace tarn
