#pragma once

// The settings screen's form: edited here, sent to the recorder on save.

#include <optional>
#include <string>
#include <string_view>

#include "base/rc.h"
#include "src/settings.h"
#include "tarn-edit/edit_buffer.h"

namespace morvex {

// A text field's editing state, shared with the field that edits it.
base::Rc<tarn::EditBuffer> edit_state_with_text(std::string text);

struct SettingsForm {
  base::Rc<tarn::EditBuffer> naming_pattern = edit_state_with_text("");
  base::Rc<tarn::EditBuffer> poll_interval = edit_state_with_text("");
  base::Rc<tarn::EditBuffer> audio_bitrate = edit_state_with_text("");
  // The add-application dialog's fields.
  base::Rc<tarn::EditBuffer> add_app_name = edit_state_with_text("");
  base::Rc<tarn::EditBuffer> add_app_process = edit_state_with_text("");
  // The working copy.
  Settings settings = Settings::defaults();
  // The key of the open drop-down.
  std::optional<std::string> open_select;
  bool loaded = false;
  bool dirty = false;
  bool saving = false;
  bool add_dialog_open = false;

  // Keeps unsaved edits: a loaded, dirty form is left alone.
  void load(const Settings& from);
  // The working copy with the three text fields read back.
  [[nodiscard]] Settings to_settings() const;
};

// A drop-down's choice: "mic-device", "container", "log-level", "encoder",
// "quality"; other keys change nothing. Always marks the form dirty.
void settings_select_changed(SettingsForm& form, std::string_view key, std::string_view value);

}  // namespace morvex
