#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/rc.h"
#include "tarn/el/semantics.h"
#include "tarn/runtime/field/field_states.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

// The element last focused inside a landmark.
struct ScopeFocus {
  std::string scope_path;
  std::string focused_path;
};

struct FocusRecord {
  std::optional<std::string> focused_key;
  std::uint8_t focus_visible = 0;
  std::uint8_t focus_visible_memory = 0;
  // Where focus goes back to when the element that took it leaves.
  std::optional<std::string> return_to;
  // The ring shows for this focus even while focus_visible is off.
  std::uint8_t ring = 0;
  // The focus came with indication, so ancestors show focus-within styling.
  std::uint8_t within_visible = 0;
  // Where Tab starts while nothing holds focus.
  std::optional<std::string> restore_path;
  // A blur left something to restore: the path that lost focus.
  std::uint8_t restore_pending = 0;
  std::optional<std::string> last_path;
  // Newest first, one entry per landmark.
  std::vector<ScopeFocus> scope_memory;
  // Which link of the focused element's text holds the focus, by index;
  // Tab steps through the links before it leaves the element.
  std::optional<std::uint64_t> focused_link;
};

// What was typed into a focus group's items, lower-cased, and when the
// last key came (runtime clock seconds).
struct Typeahead {
  std::string text;
  double time = 0.0;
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
  // The active fields the last build made but did not mount, by path: a
  // focused row scrolled out of its list's window keeps focus through it.
  FieldStateTable editor_registry;
  std::optional<Typeahead> typeahead;
};

}  // namespace tarn
