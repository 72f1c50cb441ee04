/*
 * Pins the values that kit_theme produces for the light and dark modes: colours derived from OKLCH
 * or taken from the base palette, and the text styles, icons, springs and radii that both modes
 * share. The last two tests pass the theme's shadow lists through with_theme_shadows and read the
 * layers back from the element.
 */
#include "tarn-kit/theme.h"

#include <gtest/gtest.h>

#include "tarn-core/color.h"
#include "tarn-text/icon/records.h"
#include "tarn/el/el.h"

namespace tarn::kit {
namespace {

// Allows 0.002 on the colour channels, as the expected values are rounded, but requires full
// opacity exactly.
void expect_near(Color c, float r, float g, float b, const char* what) {
  EXPECT_NEAR(c.r, r, 0.002f) << what;
  EXPECT_NEAR(c.g, g, 0.002f) << what;
  EXPECT_NEAR(c.b, b, 0.002f) << what;
  EXPECT_EQ(c.a, 1.0f) << what;
}

TEST(KitTheme, DerivesTheStatusTonesAndTheAccentFromOklch) {
  const KitTheme light = kit_theme(false);
  const KitTheme dark = kit_theme(true);
  // Compared exactly, because a clamped channel is 0 and not merely close to it.
  EXPECT_EQ(light.colors[1].r, 0.0f) << "the light strong green loses its red to clamping";
  expect_near(light.colors[0], 0.719f, 0.927f, 0.750f, "light soft success");
  expect_near(dark.colors[9], 0.998f, 0.232f, 0.204f, "dark strong danger");
  expect_near(dark.colors[27], 0.0557f, 0.2869f, 0.9335f, "dark accent");
  for (int slot : {27, 37, 43, 47, 69})
    EXPECT_EQ(dark.colors[slot], dark.colors[27]) << slot;
  EXPECT_EQ(dark.colors[3], dark.colors[1]) << "the icon tone is the text tone";
}

TEST(KitTheme, TakesItsSurfacesFromTheBasePaletteOfTheMode) {
  for (bool dark : {false, true}) {
    const KitTheme t = kit_theme(dark);
    const KitBasePalette base = kit_base_palette(dark);
    EXPECT_EQ(t.colors[19], base[0]) << dark;
    EXPECT_EQ(t.colors[45], base[2]) << dark;
    EXPECT_EQ(t.colors[48], base[10]) << dark;
    // Slot 34 is a palette colour with its alpha replaced by 0.8, so it is rebuilt here the same
    // way.
    Color faded = base[4];
    faded.a = 0.8f;
    EXPECT_EQ(t.colors[34], faded) << dark;
    EXPECT_EQ(t.colors[52], (Color{0, 0, 0, 0.3f})) << dark;
    EXPECT_EQ(t.colors[79], base[3]) << dark;
    EXPECT_EQ(t.dark, dark);
    EXPECT_FALSE(t.invalid_text);
  }
  const KitTheme light = kit_theme(false);
  const KitTheme dark = kit_theme(true);
  for (std::size_t slot = 0; slot < 80; ++slot) {
    // These slots are left out because they may match in both modes; slot 52, for one, is black at
    // 0.3 in each. The others must differ, which catches a slot filled from the wrong mode.
    const bool white_or_black = (slot >= 50 && slot <= 56) || slot == 28 || slot == 29;
    if (!white_or_black) {
      EXPECT_NE(light.colors[slot], dark.colors[slot]) << slot;
    }
  }
  EXPECT_EQ(light.text_styles, dark.text_styles);
  EXPECT_EQ(light.icons, dark.icons);
  EXPECT_EQ(light.radii, dark.radii);
  EXPECT_EQ(light.springs, dark.springs);
}

TEST(KitTheme, FixesTextStylesIconsSpringsAndRadii) {
  const KitTheme t = kit_theme(true);
  EXPECT_EQ(t.text_styles[2], (el::TextStyle{0, 13, 400, 16}));
  EXPECT_EQ(t.text_styles[8], (el::TextStyle{0, 13, 500, 19.5f}));
  EXPECT_EQ(t.text_styles[11], (el::TextStyle{1, 12, 400, 18}));
  EXPECT_EQ(t.icons[7], t.icons[8]);
  EXPECT_EQ(t.icons[1]->name, "kit-check-small");
  EXPECT_EQ(t.icons[15]->view_size, 20.0f);
  EXPECT_EQ(t.springs[1], (KitSpring{0.25f, 0.0f}));
  EXPECT_EQ(t.radii, (std::array<float, 5>{2, 4, 6, 8, 10}));
}

TEST(KitTheme, AppliesShadowListsFromTheLastLayer) {
  const KitTheme t = kit_theme(false);
  const KitBasePalette base = kit_base_palette(false);
  for (int empty : {6, 7, 10}) {
    const El e = with_theme_shadows(t, El{}, t.shadows[empty]);
    // An empty list does not even create the element's visual part.
    EXPECT_FALSE(e.visual) << empty;
  }
  const El popup = with_theme_shadows(t, El{}, t.shadows[1]);
  const std::vector<Shadow>& s = (*popup.visual)->shadows;
  ASSERT_EQ(s.size(), 2u);
  // The ring has no blur and a spread of 0.5, while the layer after it is offset by 4 and blurred
  // by 8. The hook test below depends on this order.
  EXPECT_EQ(s[0], (Shadow{0, 0, 0, 0.5f, base[2], false})) << "the ring first";
  EXPECT_EQ(s[1], (Shadow{0, 4, 8, 0, base[12], false}));
}

TEST(KitTheme, ShadowHookRecoloursOnlyBlurFreeLayers) {
  KitTheme t = kit_theme(false);
  int calls = 0;
  const Color hooked{1, 0, 0, 1};
  t.shadow_color_hook = [&](const KitColors&, const El&, std::span<const Shadow>) {
    ++calls;
    return hooked;
  };
  const El e = with_theme_shadows(t, El{}, t.shadows[1]);
  // The list has two layers but the hook runs once, and the blurred layer keeps its palette
  // colour.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ((*e.visual)->shadows[0].color, hooked);
  EXPECT_EQ((*e.visual)->shadows[1].color, kit_base_palette(false)[12]);
}

}  // namespace
}  // namespace tarn::kit
