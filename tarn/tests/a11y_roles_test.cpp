/*
 * Checks how an element's role name and the facts known about it turn into one accessibility role,
 * or into none, and how a node id splits into an element part and a sub part. The tests feed
 * hand-built values straight to the functions and table of the role header, so they need no
 * runtime, scene or frame and share no state.
 */
#include "tarn/a11y/roles.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

using R = A11yRole;

TEST(A11yRoles, TheTableFollowsTheFrameworksRoleNames) {
  // The sizes are compared first because the lines below index ROLE_TABLE with what role_index
  // returns. Dereferencing that result relies on the name being in the table.
  ASSERT_EQ(ROLE_TABLE.size(), role_table().size());
  EXPECT_EQ(ROLE_TABLE[*role_index("switch")].role, R::Switch);
  EXPECT_EQ(ROLE_TABLE[*role_index("presentation")].rule, RoleRule::NoRole);
  EXPECT_EQ(ROLE_TABLE[*role_index("scrollbar")].rule, RoleRule::Fallback);
}

TEST(A11yRoles, NamesAndInputsChooseTheRole) {
  struct Case {
    const char* what;
    const char* name;
    RoleInputs in;
    std::optional<R> role;
  };
  const RoleInputs nothing;
  RoleInputs keyed;
  keyed.keyed = true;
  RoleInputs modal_button;
  // Fits both a dialog and a button, so the expected role shows which test a rule makes first:
  // "group" gives Dialog, "my-widget" gives Button.
  modal_button.modal = modal_button.activatable = modal_button.focus_eligible = true;
  RoleInputs secure_field;
  secure_field.text_field = secure_field.secure = true;
  RoleInputs multi_field;
  multi_field.text_field = multi_field.multi_line = true;
  RoleInputs button;
  button.activatable = button.focus_eligible = true;
  // Copied from button so that is_default is the single difference between the two cases.
  RoleInputs default_button = button;
  default_button.is_default = true;
  RoleInputs text;
  text.has_text = true;
  RoleInputs activatable;
  activatable.activatable = true;
  const Case cases[] = {
      {"a bare group has no node", "group", nothing, std::nullopt},
      {"a keyed group", "group", keyed, R::Group},
      {"modal wins in the group rule", "group", modal_button, R::Dialog},
      {"the fallback tests the button first", "my-widget", modal_button, R::Button},
      {"a name outside the table is never no role", "my-widget", nothing, R::Group},
      {"roles are case-sensitive", "Button", nothing, R::Group},
      {"a button", "button", nothing, R::Button},
      {"a default button", "button", default_button, R::DefaultButton},
      {"a secure textbox", "textbox", secure_field, R::PasswordInput},
      {"a secure searchbox", "searchbox", secure_field, R::PasswordInput},
      {"a multi-line searchbox", "searchbox", multi_field, R::SearchInput},
      {"a multi-line textbox", "textbox", multi_field, R::MultilineTextInput},
      {"a textbox without a field", "textbox", nothing, std::nullopt},
      {"an unnamed icon", "icon", nothing, std::nullopt},
      {"a keyed icon", "icon", keyed, R::Image},
      {"img is always an image", "img", nothing, R::Image},
      {"a separator that does nothing", "separator", nothing, std::nullopt},
      {"a separator that drags", "separator", activatable, R::Separator},
      {"a group with text reads as a label", "group", text, R::Label},
      {"mark reads as a label", "mark", nothing, R::Label},
      {"none", "none", keyed, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a11y_role_from_name(c.name, c.in), c.role) << c.what;
  }
}

TEST(A11yRoles, FeaturesSayWhatTakesItsNameFromContent) {
  // Folding text children and taking the name from content are separate flags: Button has the
  // first without the second.
  EXPECT_TRUE(role_features(R::Tab).folds_text_children);
  EXPECT_TRUE(role_features(R::Tab).selectable);
  EXPECT_FALSE(role_features(R::Button).name_from_content);
  EXPECT_TRUE(role_features(R::Button).folds_text_children);
  EXPECT_TRUE(role_features(R::Switch).name_from_content);
  EXPECT_FALSE(role_features(R::Group).folds_text_children);
}

TEST(A11yRoles, NodeIdsKeepTheElementInTheHighBits) {
  // The element's id is multiplied by 65536, which leaves the low 16 bits for sub ids: element 5
  // starts at 327680, and a link's sub id added to that still reads back as element 5.
  EXPECT_EQ(element_node_id(5), 5u * 65536);
  EXPECT_EQ(retained_id_of(element_node_id(5) + kFirstLinkSubId + 2), 5u);
  EXPECT_EQ(sub_id_of(element_node_id(5) + kFirstLinkSubId + 2), kFirstLinkSubId + 2);
}

}  // namespace
}  // namespace tarn
