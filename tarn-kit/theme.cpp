/*
 * Builds the table of style values for a light or a dark look and applies its shadow lists to
 * elements. kit_theme reads one base palette and one set of lightness values, then fills the
 * theme's lists; two fill functions split the 80 colour slots between them without overlap, so
 * neither depends on the other. Since the lists are read by position, the order of entries in the
 * tables here is part of their meaning. with_theme_shadows later takes one of the shadow lists and
 * puts its layers on an element, letting the theme's hook recolour the blur-free ones.
 */
#include "tarn-kit/theme.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "tarn-text/icon/records.h"
#include "tarn/el/el.h"

namespace tarn::kit {
namespace {

// The icon bodies are drawn in a square of the design size.
constexpr KitIcon kCheck{
    "kit-check",
    R"(<path d="M3 7.17905L5.02703 8.85135L9 3.5" stroke="currentColor" stroke-width="1.5" stroke-linecap="square"/>)",
    12.0f};
// The path reaches x = 12.46, so it needs the 16-unit square; kCheck's 12-unit square would cut it
// off.
constexpr KitIcon kCheckSmall{
    "kit-check-small",
    R"(<path d="M3.53564 8.17857L6.39279 11.75L12.4642 4.25" stroke="currentColor" stroke-width="1" stroke-linecap="round" stroke-linejoin="round"/>)",
    16.0f};
constexpr KitIcon kChevronDown{
    "kit-chevron-down",
    R"(<path d="M5 6.5L8 9.5L11 6.5" stroke="currentColor" stroke-width="1" stroke-linecap="round" stroke-linejoin="round"/>)",
    16.0f};
// This is kChevronDown turned half a circle about the centre (8, 8): its start (5, 6.5) becomes
// (11, 9.5). Swapping the two therefore keeps the glyph in place.
constexpr KitIcon kChevronUp{
    "kit-chevron-up",
    R"(<path d="M11 9.5L8 6.5L5 9.5" stroke="currentColor" stroke-width="1" stroke-linecap="round" stroke-linejoin="round"/>)",
    16.0f};
constexpr KitIcon kCaretRight{"kit-caret-right",
                              R"(<path d="M6 4L10 8L6 12V4Z" fill="currentColor"/>)", 16.0f};
constexpr KitIcon kTriangleDown{"kit-triangle-down",
                                R"(<path d="M4 6H12L8 10.5L4 6Z" fill="currentColor"/>)", 16.0f};
constexpr KitIcon kTriangleRight{
    "kit-triangle-right",
    R"(<path d="M6.75194 10.62376C6.41861 10.81816 6 10.57776 6 10.19186V5.8079C6 5.422 6.41861 5.1816 6.75194 5.376L10.5096 7.56797C10.8404 7.76091 10.8404 8.23881 10.5096 8.43175L6.75194 10.62376Z" fill="currentColor"/>)",
    16.0f};
constexpr KitIcon kClose{
    "kit-close",
    R"(<path d="M4.25 11.75L11.75 4.25" stroke="currentColor"/><path d="M11.75 11.75L4.25 4.25" stroke="currentColor"/>)",
    16.0f};
constexpr KitIcon kCopy{
    "kit-copy",
    R"(<path d="M4.5 4.5V2.5H13.5V11.5H11.5M2.5 4.5H11.5V13.5H2.5V4.5Z" stroke="currentColor"/>)",
    16.0f};
constexpr KitIcon kSearch{
    "kit-search",
    R"(<path d="M14 14L10.3454 10.3454M6.88889 11.7778C9.58889 11.7778 11.7778 9.58889 11.7778 6.88889C11.7778 4.18889 9.58889 2 6.88889 2C4.18889 2 2 4.18889 2 6.88889C2 9.58889 4.18889 11.7778 6.88889 11.7778Z" stroke="currentColor"/>)",
    16.0f};
constexpr KitIcon kLock{
    "kit-lock",
    R"(<rect x="3.5" y="7" width="9" height="7" rx="1" stroke="currentColor"/><path d="M5.5 7V4.5a2.5 2.5 0 0 1 5 0V7M8 10v1.5" stroke="currentColor" stroke-linecap="round"/>)",
    16.0f};
constexpr KitIcon kEye{
    "kit-eye",
    R"(<path d="M1 8s2.5-4.5 7-4.5S15 8 15 8s-2.5 4.5-7 4.5S1 8 1 8Z" stroke="currentColor" stroke-linejoin="round"/><circle cx="8" cy="8" r="2" stroke="currentColor"/>)",
    16.0f};
constexpr KitIcon kEyeOff{
    "kit-eye-off",
    R"(<path d="m2 2 12 12M6.2 3.7A8 8 0 0 1 8 3.5C12.5 3.5 15 8 15 8a13 13 0 0 1-2.4 2.8M10.3 12.1a8 8 0 0 1-2.3.4C3.5 12.5 1 8 1 8a13 13 0 0 1 2.5-2.9M6.6 6.6a2 2 0 0 0 2.8 2.8" stroke="currentColor" stroke-linecap="round" stroke-linejoin="round"/>)",
    16.0f};
constexpr KitIcon kCircleX{
    "kit-circle-x",
    R"(<path d="M6 6L10 10M10 6L6 10M14.5 8C14.5 11.5899 11.5899 14.5 8 14.5C4.41015 14.5 1.5 11.5899 1.5 8C1.5 4.41015 4.41015 1.5 8 1.5C11.5899 1.5 14.5 4.41015 14.5 8Z" stroke="currentColor"/>)",
    16.0f};
// The bar is centred in a 20-unit square: x runs from 5 to 15 and y from 9.5 to 10.5. With a
// design size of 16 it would sit off centre.
constexpr KitIcon kDash{
    "kit-dash", R"(<rect x="5" y="9.5" width="10" height="1" fill="currentColor"/>)", 20.0f};

// Position identifies an icon, so a new one can't be inserted in the middle without shifting those
// after it. kClose fills both index 7 and index 8; dropping the repeat would move kCopy and
// everything behind it. The pointers refer to constants with static storage, so copies of a theme
// can share them.
constexpr std::array<const KitIcon*, 16> kIcons{
    &kCheck,         &kCheckSmall, &kChevronDown, &kChevronUp, &kCaretRight, &kTriangleDown,
    &kTriangleRight, &kClose,      &kClose,       &kCopy,      &kSearch,     &kLock,
    &kEye,           &kEyeOff,     &kCircleX,     &kDash};

// Lightness of the derived colours by role.
struct Lightness {
  // Used for the one accent colour; the other three values are shared by all the status tones.
  float accent = 0.0f;
  float medium = 0.0f;
  float strong = 0.0f;
  float soft = 0.0f;
};

// The initialisers follow the field order: accent, medium, strong, soft.
constexpr Lightness kLightLightness{0.6f, 0.85f, 0.5f, 0.95f};
// The scale runs the other way from the light one: soft is the darkest value at 0.3 and strong the
// lightest at 0.75, so strong text still stands out from its soft background.
constexpr Lightness kDarkLightness{0.66f, 0.4f, 0.75f, 0.3f};

// The status tones in slot order, by hue in degrees.
constexpr std::array<float, 4> kToneHues{150.0f, 80.0f, 25.0f, 256.0f};
// Equal to the last status hue, so the accent differs from that tone's strong colour in lightness
// and chroma only.
constexpr float kAccentHue = 256.0f;

// Turns the polar form into the two Oklab axes, a = chroma * cos(h) and b = chroma * sin(h), with
// h in radians. Chroma 0.04 at 150 degrees gives a of about -0.035 and b = 0.02.
Color oklch(float lightness, float chroma, float hue_degrees) {
  const float h = hue_degrees * std::numbers::pi_v<float> / 180.0f;
  return oklab_to_linear_srgb(lightness, chroma * std::cos(h), chroma * std::sin(h));
}

// The last style has the same size, weight and line height as the one at index 9 and differs by
// its family, 1 instead of the default 0.
std::array<el::TextStyle, 12> text_styles() {
  auto style = [](float size, float weight, float line_height, std::uint64_t family = 0) {
    return el::TextStyle{
        .family = family, .size = size, .weight = weight, .line_height = line_height};
  };
  return {style(13, 400, 20),    style(13, 500, 20), style(13, 400, 16), style(11, 400, 12),
          style(11, 500, 12),    style(14, 400, 21), style(14, 500, 21), style(13, 400, 19.5f),
          style(13, 500, 19.5f), style(12, 400, 18), style(12, 500, 18), style(12, 400, 18, 1)};
}

std::array<std::vector<Shadow>, 11> shadow_lists(const KitBasePalette& base) {
  auto layer = [](float offset_y, float blur, float spread, Color color) {
    return Shadow{.offset_x = 0.0f,
                  .offset_y = offset_y,
                  .blur = blur,
                  .spread = spread,
                  .color = color,
                  .inset = false};
  };
  // With no blur and no offset, the half-unit spread makes a thin outline. It is the only layer
  // here with zero blur, which is how with_theme_shadows picks out what the hook recolours.
  const Shadow ring = layer(0.0f, 0.0f, 0.5f, base[2]);
  // Lists 6, 7 and 10 are empty on purpose of position: they keep the later indices in place, and
  // with_theme_shadows returns the element unchanged for them.
  return {std::vector<Shadow>{layer(1, 2, 0, base[12]), ring},
          std::vector<Shadow>{layer(4, 8, 0, base[12]), ring},
          std::vector<Shadow>{layer(8, 16, 0, base[12]), ring},
          std::vector<Shadow>{layer(1, 1.5f, 0, base[12]), ring},
          std::vector<Shadow>{layer(1, 1.5f, 0, base[12])},
          std::vector<Shadow>{layer(0.5f, 0.5f, 0, base[14])},
          std::vector<Shadow>{},
          std::vector<Shadow>{},
          std::vector<Shadow>{layer(4, 8, 0, base[13])},
          std::vector<Shadow>{layer(1, 3, 0, base[15])},
          std::vector<Shadow>{}};
}

// Slots 0 to 15: per tone its soft background, strong text, medium border
// and strong icon colour.
void fill_tones(KitColors& slots, const Lightness& l) {
  // Each tone takes four consecutive slots: tone 2, hue 25, fills slots 8 to 11. A fifth hue would
  // run into slot 16, where fill_surfaces begins.
  for (std::size_t tone = 0; tone < kToneHues.size(); ++tone) {
    const float hue = kToneHues[tone];
    const Color strong = oklch(l.strong, 0.15f, hue);
    slots[tone * 4 + 0] = oklch(l.soft, 0.04f, hue);
    slots[tone * 4 + 1] = strong;
    slots[tone * 4 + 2] = oklch(l.medium, 0.08f, hue);
    slots[tone * 4 + 3] = strong;
  }
}

// Slots 16 to 79: surfaces, text, lines and fills from the base palette.
void fill_surfaces(KitColors& slots, const KitBasePalette& b, Color accent) {
  const Color white{1.0f, 1.0f, 1.0f, 1.0f};
  const Color black{0.0f, 0.0f, 0.0f, 1.0f};
  // Entry n lands in slot 16 + n, so the first accent, at n = 11, becomes slot 27. Too few
  // initialisers would still compile and leave default colours at the end, so replace entries
  // rather than remove them.
  const std::array<Color, 64> rest{b[0],
                                   b[1],
                                   b[0],
                                   b[0],
                                   b[6],
                                   b[7],
                                   b[8],
                                   b[3],
                                   b[3],
                                   b[1],
                                   b[3],
                                   accent,
                                   with_alpha(white, 0.2f),
                                   with_alpha(white, 0.12f),
                                   b[1],
                                   b[1],
                                   b[3],
                                   b[4],
                                   with_alpha(b[4], 0.8f),
                                   b[1],
                                   b[1],
                                   accent,
                                   b[3],
                                   b[4],
                                   with_alpha(b[4], 0.7f),
                                   b[1],
                                   b[1],
                                   accent,
                                   b[5],
                                   b[2],
                                   b[5],
                                   accent,
                                   b[10],
                                   b[11],
                                   with_alpha(white, 0.1f),
                                   with_alpha(white, 0.2f),
                                   with_alpha(black, 0.3f),
                                   white,
                                   with_alpha(white, 0.0f),
                                   white,
                                   black,
                                   b[9],
                                   b[9],
                                   b[6],
                                   b[6],
                                   b[10],
                                   b[1],
                                   b[1],
                                   b[10],
                                   b[3],
                                   b[6],
                                   b[5],
                                   b[2],
                                   accent,
                                   b[5],
                                   b[3],
                                   b[4],
                                   b[1],
                                   b[4],
                                   b[2],
                                   b[4],
                                   b[1],
                                   b[3],
                                   b[3]};
  std::copy(rest.begin(), rest.end(), slots.begin() + 16);
}

}  // namespace

KitTheme kit_theme(bool dark) {
  const KitBasePalette base = kit_base_palette(dark);
  // Both choices are constants of the same type, so the reference binds to one of them directly
  // and no temporary is involved.
  const Lightness& lightness = dark ? kDarkLightness : kLightLightness;
  KitTheme theme;
  theme.text_styles = text_styles();
  theme.shadows = shadow_lists(base);
  theme.icons = kIcons;
  fill_tones(theme.colors, lightness);
  // The accent is computed once here and lands in several slots, which keeps them identical.
  fill_surfaces(theme.colors, base, oklch(lightness.accent, 0.17f, kAccentHue));
  theme.springs = {KitSpring{0.25f, 0.0f}, KitSpring{0.25f, 0.0f}, KitSpring{0.3f, 0.0f}};
  theme.radii = {2.0f, 4.0f, 6.0f, 8.0f, 10.0f};
  theme.dark = dark;
  return theme;
}

El with_theme_shadows(const KitTheme& theme, El element, std::span<const Shadow> shadows) {
  if (shadows.empty()) return element;
  std::optional<Color> hooked;
  // Asked once per call, before any layer is added, so the hook sees the element as it was passed
  // in. A hook that is set must hold a callable, since calling an empty std::function throws.
  if (theme.shadow_color_hook) hooked = (*theme.shadow_color_hook)(theme.colors, element, shadows);
  for (auto layer = shadows.rbegin(); layer != shadows.rend(); ++layer) {
    // Works on a copy, so recolouring leaves the theme's own list as it was.
    Shadow s = *layer;
    // The exact comparison with zero is enough because the ring's blur is a literal 0; a layer
    // with blur 0.5 keeps its own colour.
    if (hooked && s.blur == 0.0f) s.color = *hooked;
    element = std::move(element).shadow(s);
  }
  return element;
}

}  // namespace tarn::kit
