#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tarn-core/color.h"
#include "tarn/el/records.h"

namespace tarn {
struct El;
namespace icon {
struct IconSource;
}
}  // namespace tarn

namespace tarn::kit {

// The kit's own icons are icon records of the icon renderer: a name, an SVG
// body drawn in `currentColor`, and the design size.
using KitIcon = icon::IconSource;

using KitColors = std::array<Color, 80>;

// A spring preset: duration in seconds and bounce.
struct KitSpring {
  float duration = 0.0f;
  float bounce = 0.0f;

  friend bool operator==(const KitSpring&, const KitSpring&) = default;
};

// Gives the blur-free layers of a shadow list their colour, from the theme's
// colour slots, the element and the list.
using ShadowColorHook = std::function<Color(const KitColors&, const El&, std::span<const Shadow>)>;

// Every style value the kit's widgets draw with, built from one input:
// whether the application runs dark. Colours are linear light with straight
// alpha. Widgets read the lists by position.
struct KitTheme {
  std::array<el::TextStyle, 12> text_styles{};
  std::array<std::vector<Shadow>, 11> shadows;
  std::array<const KitIcon*, 16> icons{};
  KitColors colors{};
  std::array<KitSpring, 3> springs{};
  std::optional<ShadowColorHook> shadow_color_hook;
  // The surface a translucent border is drawn over, when the application
  // knows it; the outlined menu corrects its border's alpha against it.
  std::optional<Color> backdrop;
  std::array<float, 5> radii{};
  bool dark = false;
  // An invalid select shows its text in the danger colour.
  bool invalid_text = false;
};

[[nodiscard]] KitTheme kit_theme(bool dark);

// Appends the layers of `shadows` (one of the theme's lists) to the
// element's shadows, last layer first.
[[nodiscard]] El with_theme_shadows(const KitTheme& theme, El element,
                                    std::span<const Shadow> shadows);

}  // namespace tarn::kit
