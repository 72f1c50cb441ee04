// An element's direction from its content, and its decoration mirrored
// for right-to-left layout.
#include "tarn/a11y/text_direction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/text_input.h"

namespace tarn {
namespace {

// The OR sets bits and clears none, so the result carries d only when the element's direction bits
// were zero before.
El with_direction(El e, ElDirection d) {
  e.flags = static_cast<std::uint16_t>(e.flags | (static_cast<unsigned>(d) << El::kDirectionShift));
  return e;
}

// The placeholder goes in after the build, straight into the element's edit_field, because the
// buffer carries only the field's text.
El field_of(std::string text, std::string placeholder, bool secure = false) {
  EditBuffer buffer{std::string_view(text)};
  if (secure) buffer.set_secure(true);
  El e = build_text_input_element(buffer, {0, 13.0f, 400.0f});
  e.semantics_mut().edit_field->placeholder = std::move(placeholder);
  return e;
}

TEST(TextBaseDirection, TheFirstStrongCharacterOfTextFieldOrChildren) {
  struct Case {
    const char* what;
    El element;
    StrongDirection want;
  };
  // Digits, spaces and full stops are not strong characters, so the search passes over them to the
  // first letter. In the case with two children, "abc" alone would give left to right, but a child
  // with its own direction is passed over and the Arabic one decides.
  Case cases[] = {
      {"digits, then Hebrew", el::text("123 \u05E9\u05DC\u05D5\u05DD"),
       StrongDirection::RightToLeft},
      {"a placeholder alone", field_of("", "\u0645\u0631\u062D\u0628\u0627"),
       StrongDirection::RightToLeft},
      {"a secure field's placeholder", field_of("", "\u0645\u0631\u062D\u0628\u0627", true),
       StrongDirection::None},
      {"an explicit first child, then Arabic",
       El{}.column()
           .child(with_direction(el::text("abc"), ElDirection::LeftToRight))
           .child(el::text("\u0645\u0631\u062D\u0628\u0627")),
       StrongDirection::RightToLeft},
      {"nothing strong", el::text("123 ..."), StrongDirection::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_base_direction(c.element), c.want) << c.what;
}

TEST(MirrorForRtl, CornersEdgesAndTheContentClipSwapAndMirroringTwiceGivesThemBack) {
  // The four radii all differ, so each swap shows: 1, 2, 3, 4 becomes 2, 1, 4, 3, a trade within
  // the first pair and within the second. The edge widths trade their first two values, 1 and 5.
  El e = El{}.corner_radii(1, 2, 3, 4);
  ElVisual& v = e.visual_mut();
  v.edge_widths = {1, {1, 5, 0, 0}};
  v.clip_radii = std::array<float, 4>{6, 7, 8, 9};
  // With separate corners set, the single radius is NaN, so the values to mirror are the four held
  // in decor.
  ASSERT_TRUE(std::isnan(e.corner_radius));
  // These are copies of the values, not of the handles, so they keep the state from before the
  // mirroring for the comparison after the second call.
  const Decor before_decor = **e.decor;
  const ElVisual before = **e.visual;
  mirror_for_rtl(e.corner_radius, e.decor, e.visual);
  EXPECT_EQ((*e.decor)->corner_radii, (std::array<float, 4>{2, 1, 4, 3}));
  EXPECT_EQ((*e.visual)->edge_widths.values, (std::array<float, 4>{5, 1, 0, 0}));
  EXPECT_EQ((*e.visual)->clip_radii, (std::array<float, 4>{7, 6, 9, 8}));
  mirror_for_rtl(e.corner_radius, e.decor, e.visual);
  EXPECT_EQ((*e.decor)->corner_radii, before_decor.corner_radii);
  EXPECT_EQ((*e.visual)->edge_widths.values, before.edge_widths.values);
  EXPECT_EQ((*e.visual)->clip_radii, before.clip_radii);
}

}  // namespace
}  // namespace tarn
