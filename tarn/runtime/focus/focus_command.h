#pragma once

// Every change of the focus record goes through focus_state_apply: setting
// or dropping the focused path, its ring, the indication and what a blur
// leaves to restore. Also the per-landmark memory of the last focus.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarn {

struct FocusRecord;

// At most this many landmarks remember their last focus.
inline constexpr std::size_t kScopeMemoryLimit = 16;

namespace focus_command {
// Focuses the path, or blurs with none. `visible` turns indication on or
// off; `keep_within` leaves the focus-within styling as it was.
struct Set {
  std::optional<std::string> path;
  bool visible = false;
  bool keep_within = false;
};
struct SetRing {
  bool ring = false;
};
struct ShowFocus {};
struct HideFocus {};
struct ClearWithin {};
struct SetRestorePath {
  std::string path;
};
struct ClearRestorePending {};
struct ForgetLastPath {};
}  // namespace focus_command

using FocusCommand =
    std::variant<focus_command::Set, focus_command::SetRing, focus_command::ShowFocus,
                 focus_command::HideFocus, focus_command::ClearWithin,
                 focus_command::SetRestorePath, focus_command::ClearRestorePending,
                 focus_command::ForgetLastPath>;

// True only for a Set that changed the focused path.
bool focus_state_apply(FocusRecord& focus, FocusCommand command);

// Whether the focus shows: indication is on, or this focus asked for its
// ring.
[[nodiscard]] bool focus_shown(const FocusRecord& focus);

void remember_scope_focus(FocusRecord& focus, std::string_view scope, std::string_view focused);
[[nodiscard]] std::optional<std::string> recall_scope_focus(const FocusRecord& focus,
                                                            std::string_view scope);

}  // namespace tarn
