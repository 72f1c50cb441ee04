#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "src/settings.h"

namespace morvex {

// Reads a getSettings or resetSettings reply line straight into Settings,
// with the checks reply_data and then parse_settings_reply make through a
// value and the record they give (a key repeated inside the data keeps its
// later value). Nothing where they would not read it, or where its data
// holds no "settings" object: the value path then reads the line and names
// the failure.
std::optional<Settings> read_settings_straight(std::string_view line);

// The settings of a reply line, straight where they can be: the outer
// failure is the reply's own (reply_data's text), the inner one the
// settings' (parse_settings_reply's).
base::Result<base::Result<Settings>> read_settings_reply(std::string_view line);

}  // namespace morvex
