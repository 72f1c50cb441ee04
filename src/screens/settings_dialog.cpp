/*
 * Builds the dialog that adds an application as an audio source and puts it on the overlays. Its
 * two fields write straight into buffers of `settings_form`, and each build works out the hint and
 * the confirm button from those buffers, so nothing has to be kept in step by hand. Closing it
 * only clears `add_dialog_open`.
 */
#include "src/app/app_state.h"
#include "src/palette.h"
#include "src/screens/settings_actions.h"
#include "src/screens/settings_view.h"
#include "src/ui/buttons.h"
#include "src/ui/modal.h"
#include "src/ui/panels.h"
#include "src/ui/styled_text.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

constexpr float kDialogWidth = 400.0f;
// A fixed width, 48 less than the dialog's, so a change to one has to be carried over to the
// other.
constexpr float kDialogFieldWidth = 352.0f;

// Shared by the × button, Cancel and the dialog's own way of closing. The typed text stays in its
// buffers.
void close_add_dialog(AppState& state) {
  state.settings_form.add_dialog_open = false;
}

El dialog_header(const AppPalette& palette) {
  return El{}
      .key("dialog-header")
      .width(Dimension::percent(1.0f))
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::SpaceBetween)
      .child(text("Add an application", 15.0f, 600.0f, palette[Swatch::text]).key("dialog-title"))
      .child(glyph_button(palette, "add-close", "×", "Close", false, close_add_dialog));
}

}  // namespace

// `buffer` is a pointer to a member, so the handler finds the buffer in the state it is given and
// holds no reference into the state of this build.
El dialog_field(const AppPalette& palette, const AppState& state, std::string_view caption,
                std::string id, FormBuffer buffer) {
  // Typing changes only the buffer: the hint and the confirm follow on the
  // next build.
  El field = framed_text_field(
      palette, id, caption, kDialogFieldWidth, tarn::TextAlign::Start,
      *(state.settings_form.*buffer),
      [buffer](AppState& s) -> tarn::EditBuffer& { return (s.settings_form.*buffer).make_mut(); },
      [](AppState&) {});
  // `id` is moved only now, since the field above still needed it.
  return El{}
      .key(std::move(id))
      .column()
      .width(Dimension::percent(1.0f))
      .gap(4.0f, 4.0f)
      .child(text(caption, 11.0f, 400.0f, palette[Swatch::text_muted]).key("caption"))
      .child(std::move(field));
}

void add_application_dialog(const AppState& state, const AppPalette& palette,
                            std::vector<El>& overlays) {
  const SettingsForm& form = state.settings_form;
  std::vector<El> buttons;
  buttons.push_back(button(palette, "add-cancel", "Cancel", false, close_add_dialog));
  // Add can be pressed only while the form yields a source. The handler passes the state alone,
  // which picks the overload that also starts the process scan.
  buttons.push_back(application_source_to_add(form)
                        ? button(palette, "add-confirm", "Add", true,
                                 [](AppState& s) { add_application_source(s); })
                        : disabled_button(palette, "add-confirm", "Add"));
  El panel =
      dialog(palette, "add-dialog", "Add an application", kDialogWidth, close_add_dialog)
          .child(dialog_header(palette))
          .child(text("Its audio is mixed into the clip beside the game's.", 12.0f, 400.0f,
                      palette[Swatch::text_muted])
                     .key("dialog-note"))
          .child(dialog_field(palette, state, "Name", "add-name", &SettingsForm::add_app_name))
          .child(dialog_field(palette, state, "Process", "add-process",
                              &SettingsForm::add_app_process))
          .child(text(process_hint(form, state.running_processes), 11.0f, 400.0f,
                      palette[Swatch::text_muted])
                     .key("dialog-hint"))
          .child(dialog_actions("dialog-actions", std::move(buttons)));
  // `add_dialog_open` is not tested here: calling this function is what shows the dialog.
  push_modal(palette, "add", std::move(panel), overlays);
}

}  // namespace morvex
