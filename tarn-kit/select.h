#pragma once

// The kit's drop-down chooser: a trigger showing the chosen option, and
// while open a list of options, optionally in headed groups, anchored
// under it. Controlled like the menu: the application passes what is open,
// chosen and highlighted on every build.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tarn-kit/popup.h"
#include "tarn-kit/theme.h"
#include "tarn/el/el.h"

namespace tarn::kit {

struct SelectOption {
  std::optional<std::string> group;  // the heading the option sits under
  std::string label;
};

enum class SelectVariant : std::uint8_t {
  plain = 0,     // hover and press fills
  soft = 1,      // always the subtle fill
  filled = 2,    // always the stronger fill
  outlined = 3,  // an accent outline while closed
  disabled = 4,
};

struct SelectSpec {
  SelectSpec(std::string id, const std::vector<std::string>& labels);

  SelectSpec value(std::optional<std::string> chosen) &&;
  // Yields, for one option's label, the decorator that binds its choice.
  SelectSpec on_select(std::function<ElDecorator(const std::string&)> f) &&;
  SelectSpec trigger_decorator(ElDecorator f) &&;

  std::string id;
  std::vector<SelectOption> options;
  // Per option, an extra text for assistive technology.
  std::vector<std::optional<std::string>> option_details;
  std::string placeholder;
  std::optional<std::string> chosen;
  std::optional<std::string> label;
  std::optional<std::string> highlighted;
  std::optional<MenuScrim> scrim;
  std::function<ElDecorator(const std::string&)> select_decorator;
  std::optional<ElDecorator> trigger_modifier;
  float width = 280.0f;  // the field style's trigger width
  bool open = false;
  bool invalid = false;
  bool field_style = false;
  SelectVariant variant = SelectVariant::plain;
  Placement placement = Placement::below_end;
};

// The trigger "{id}-trigger"; while open, pushes the scrim and the pop-up
// "{id}-content" onto `overlays`.
[[nodiscard]] El kit_select(SelectSpec spec, const KitTheme& theme, std::vector<El>& overlays);

}  // namespace tarn::kit
