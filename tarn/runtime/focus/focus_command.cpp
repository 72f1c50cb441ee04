/*
 * Applies commands to the focus record and keeps a list of the last focus in each scope, newest
 * first. std::visit picks the Apply operator for a command, and a Set that changes the path goes
 * on to focus() or blur(). Focusing clears what an earlier blur left to restore, and blurring
 * fills it in.
 */
#include "tarn/runtime/focus/focus_command.h"

#include <algorithm>
#include <utility>

#include "tarn/runtime/focus/focus_state.h"

namespace tarn {
namespace {

// One operator per command; each answers whether the focused path changed.
struct Apply {
  FocusRecord& f;

  bool operator()(focus_command::Set& set) const {
    f.focus_visible = set.visible ? 1 : 0;
    if (!set.keep_within) f.within_visible = set.visible && set.path ? 1 : 0;
    // The visibility flags are already updated here, so focusing the same path again can still
    // change what shows. The ring is left as it was.
    if (f.focused_key && set.path == f.focused_key) {
      f.restore_path.reset();
      return false;
    }
    if (set.path) return focus(std::move(*set.path));
    return f.focused_key && blur();
  }
  bool operator()(const focus_command::SetRing& c) const {
    // focus() and blur() both reset the ring, so it lasts for one focus and a request without a
    // focused path is ignored.
    if (f.focused_key) f.ring = c.ring ? 1 : 0;
    return false;
  }
  bool operator()(const focus_command::ShowFocus&) const {
    f.focus_visible = 1;
    return false;
  }
  bool operator()(const focus_command::HideFocus&) const {
    f.focus_visible = 0;
    return false;
  }
  bool operator()(const focus_command::ClearWithin&) const {
    f.within_visible = 0;
    return false;
  }
  bool operator()(focus_command::SetRestorePath& c) const {
    f.restore_path = std::move(c.path);
    return false;
  }
  bool operator()(const focus_command::ClearRestorePending&) const {
    if (!f.focused_key) f.restore_pending = 0;
    return false;
  }
  bool operator()(const focus_command::ForgetLastPath&) const {
    if (!f.focused_key) f.last_path.reset();
    return false;
  }

  bool focus(std::string path) const {
    f.focused_key = std::move(path);
    f.ring = 0;
    f.restore_path.reset();
    f.restore_pending = 0;
    f.last_path.reset();
    return true;
  }
  // A blur keeps what to restore: an earlier restore path, else the path
  // that lost focus.
  bool blur() const {
    // This copy must come before the exchange empties focused_key. Blurring "a/b" leaves it in
    // both restore_path and last_path, unless restore_path was already set, which then stays.
    if (!f.restore_path) f.restore_path = f.focused_key;
    f.last_path = std::exchange(f.focused_key, std::nullopt);
    f.restore_pending = 1;
    f.ring = 0;
    return true;
  }
};

}  // namespace

bool focus_state_apply(FocusRecord& focus, FocusCommand command) {
  return std::visit(Apply{focus}, command);
}

bool focus_shown(const FocusRecord& focus) {
  return focus.focus_visible != 0 || (focus.focused_key && focus.ring != 0);
}

void remember_scope_focus(FocusRecord& focus, std::string_view scope, std::string_view focused) {
  std::vector<ScopeFocus>& memory = focus.scope_memory;
  if (!memory.empty() && memory.front().scope_path == scope &&
      memory.front().focused_path == focused)
    return;
  // Dropping the scope's old entry keeps one per scope, and inserting at the front means that a
  // 17th scope pushes out the one remembered longest ago.
  std::erase_if(memory, [&](const ScopeFocus& e) { return e.scope_path == scope; });
  memory.insert(memory.begin(), ScopeFocus{std::string(scope), std::string(focused)});
  if (memory.size() > kScopeMemoryLimit) memory.resize(kScopeMemoryLimit);
}

std::optional<std::string> recall_scope_focus(const FocusRecord& focus, std::string_view scope) {
  const auto hit = std::ranges::find(focus.scope_memory, scope, &ScopeFocus::scope_path);
  if (hit == focus.scope_memory.end()) return std::nullopt;
  return hit->focused_path;
}

}  // namespace tarn
