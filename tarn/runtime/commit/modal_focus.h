#pragma once

// After apply has installed the new tree: modals whose root left it are
// dropped, the trapping modal is told where focus stands, and focus that
// landed on a delegating container moves on to its first focus target.

#include <optional>
#include <string>
#include <variant>

namespace tarn {

class AppView;
struct FocusState;
struct ModalRecord;
struct MotionState;
struct PaintState;
struct PendingReplies;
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
  // The modal is a list or menu, whose items take focus without a ring.
  bool list_like = false;
};
struct FocusCheck {};
}  // namespace modal_event

using ModalEvent =
    std::variant<modal_event::ModalGone, modal_event::ModalRefresh, modal_event::FocusCheck>;

// The modal-focus machine of input, in its least form: a modal that is
// gone leaves the stack; refreshes and checks change nothing yet.
void modal_focus_event(ModalRecord& modal, AppView& view, const ModalEvent& event);

namespace commit {

// What the focus step reads and moves: the new tree as the scene shows it,
// focus with the replies waiting on it, and the modal stack.
struct ModalFocusCx {
  const RetainedTree& tree;
  const MotionState& motion;
  const PaintState& paint;
  FocusState& focus;
  ModalRecord& modal;
  PendingReplies& replies;
};

// The focus step of apply; see the file comment. Takes the focus-lost byte.
void refresh_modal_focus(const ModalFocusCx& cx, AppView& view);

}  // namespace commit
}  // namespace tarn
