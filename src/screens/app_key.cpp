/*
 * Maps the window's keys to changes of the shared AppState. app_key sorts a press into Escape,
 * Control shortcuts and plain characters, and returns whether the press was used. Escape closes
 * one open thing per press before it goes back a screen.
 */
#include "src/app/app_state.h"
#include "src/screens/app_view.h"
#include "tarn/states/key.h"

namespace morvex {
namespace {

void close_row_menus(AppState& state) {
  state.history_menu.reset();
  state.clips_menu.reset();
}

// The first open thing of the Escape order is closed; false when nothing
// was open and there is nowhere to go back to.
bool escape(AppState& state) {
  // The order of the branches is the rule: with a delete question and the clips menu both open,
  // the first press closes the question and the second the menu.
  if (state.settings_form.add_dialog_open) {
    state.settings_form.add_dialog_open = false;
  } else if (state.pending_history_delete) {
    state.pending_history_delete.reset();
  } else if (state.live_recording.stop_dialog_open) {
    state.live_recording.stop_dialog_open = false;
  } else if (state.pending_clip_delete) {
    state.pending_clip_delete.reset();
  } else if (state.clips_menu) {
    state.clips_menu.reset();
  } else if (state.review.full_screen) {
    state.review.full_screen = false;
  } else if (!state.back_stack.empty()) {
    close_row_menus(state);
    state.go_back();
  } else {
    return false;
  }
  return true;
}

void switch_to(AppState& state, Screen screen) {
  close_row_menus(state);
  state.go_to_screen(screen);
}

}  // namespace

bool app_key(AppState& state, const tarn::KeyEvent& event) {
  const tarn::Key& key = event.key;
  if (key.kind == tarn::Key::Kind::Escape) return escape(state);
  // The size counts bytes, so a character of several UTF-8 bytes is turned away and text[0] is the
  // whole key.
  if (key.kind != tarn::Key::Kind::Text || key.text.size() != 1) return false;
  // The command flag counts as Control, as on the platform's keyboards.
  bool control = event.control || event.meta;
  char c = key.text[0];
  if (control) {
    // Control never falls through to the plain keys: Control+1 does not switch screens.
    if (c != 'r' && c != 'R') return false;
    state.reload_history();
    state.daemon.send(DaemonOp::GetStatus, CommandName::getStatus);
    return true;
  }
  switch (c) {
    case '1':
      switch_to(state, Screen::History);
      return true;
    case '2':
      switch_to(state, Screen::Settings);
      return true;
    case '3':
      switch_to(state, Screen::Clips);
      return true;
    case 'f':
    case 'F':
      if (state.screen != Screen::Review) return false;
      state.review.full_screen = !state.review.full_screen;
      return true;
    default:
      return false;
  }
}

}  // namespace morvex
