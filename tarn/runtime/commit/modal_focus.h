#pragma once

// After apply has installed the new tree: modals whose root left it are
// dropped, the trapping modal is told where focus stands, and focus that
// landed on a delegating container moves on to its first focus target.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarn/runtime/focus/focus_set.h"

namespace tarn {

class AppView;
struct FocusState;
struct ModalRecord;
struct MotionState;
struct PaintState;
struct RetainedTree;

namespace modal_event {
// The modal's root left the tree; whether the element focused before it
// opened is still there.
struct ModalGone {
  std::string path;
  bool focus_survives = false;
};
struct ModalRefresh {
  std::string root;
  std::optional<std::string> restore;
  std::uint8_t restore_visible = 0;
  // The modal is a list or menu, whose items take focus without a ring.
  bool list_like = false;
};
struct FocusCheck {};
}  // namespace modal_event

using ModalEvent =
    std::variant<modal_event::ModalGone, modal_event::ModalRefresh, modal_event::FocusCheck>;

namespace modal_focus_command {
// Focus goes back to where it was before a modal opened; the ring shows
// only when it showed then and still may.
struct ReturnFocus {
  std::string path;
  std::uint8_t visible = 0;
};
// Focus moves into the open modal: its first autofocus target, else its
// first field, else the modal itself.
struct AutofocusModal {};
// Later commands are dropped.
struct End {};
}  // namespace modal_focus_command

using ModalFocusCommand =
    std::variant<modal_focus_command::ReturnFocus, modal_focus_command::AutofocusModal,
                 modal_focus_command::End>;

// The modal stack's step: a modal that opens is pushed with the focus it
// found, one that is gone is popped and gives that focus back (unless
// focus already went elsewhere), and focus found outside the open modal is
// pulled into it.
[[nodiscard]] std::vector<ModalFocusCommand> modal_focus_event(ModalRecord& modal, AppView& view,
                                                               const ModalEvent& event);

namespace commit {

// What the focus step reads and moves: the new tree as the scene shows it,
// focus with the move that changes it, and the modal stack.
struct ModalFocusCx {
  const RetainedTree& tree;
  const MotionState& motion;
  const PaintState& paint;
  FocusState& focus;
  ModalRecord& modal;
  const FocusMover& move_focus;
};

// The focus step of apply; see the file comment. Takes the focus-lost byte.
void refresh_modal_focus(const ModalFocusCx& cx, AppView& view);

}  // namespace commit
}  // namespace tarn
