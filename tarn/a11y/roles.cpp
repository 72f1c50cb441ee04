/*
 * Turns an element's role name and a handful of facts about it into the role the accessibility
 * bridge reports, and tells how elements of that role are treated. An editable text field is
 * settled first, almost regardless of its name. Other names are looked up in ROLE_TABLE, whose
 * entry either holds the role or picks a rule that decides from the facts. An empty result means
 * the element gets no node, while an unknown name still gets a role from the fallback.
 */
#include "tarn/a11y/roles.h"

namespace tarn {

namespace {

using R = A11yRole;

constexpr RoleTableEntry direct(A11yRole role) {
  return {RoleRule::Direct, role};
}
constexpr RoleTableEntry rule(RoleRule r) {
  return {r, A11yRole::Group};
}

}  // namespace

// The lookup indexes this table by position and the names at the right are only comments, so an
// entry put in the wrong place shifts the role of those after it. Too many entries fail to
// compile, but a missing one does not: the array's tail is then filled with default entries, which
// answer Group directly.
const std::array<RoleTableEntry, kRoleCount> ROLE_TABLE{{
    rule(RoleRule::GroupRule),      // group
    direct(R::Label),               // text
    rule(RoleRule::ButtonRule),     // button
    rule(RoleRule::IconRule),       // icon
    direct(R::Image),               // image
    rule(RoleRule::TextBoxRule),    // textbox
    direct(R::Slider),              // slider
    direct(R::ListBoxOption),       // option
    direct(R::List),                // list
    direct(R::ListBox),             // listbox
    direct(R::Dialog),              // dialog
    direct(R::ListItem),            // listitem
    direct(R::Heading),             // heading
    direct(R::Tab),                 // tab
    direct(R::Region),              // region
    direct(R::Alert),               // alert
    direct(R::Label),               // mark
    direct(R::Switch),              // switch
    direct(R::Link),                // link
    direct(R::MenuItem),            // menuitem
    direct(R::RadioButton),         // radio
    direct(R::Menu),                // menu
    direct(R::Status),              // status
    direct(R::Tree),                // tree
    direct(R::Main),                // main
    direct(R::Row),                 // row
    direct(R::TreeItem),            // treeitem
    direct(R::CheckBox),            // checkbox
    direct(R::Toolbar),             // toolbar
    direct(R::RadioGroup),          // radiogroup
    direct(R::ProgressIndicator),   // progressbar
    direct(R::Note),                // note
    direct(R::ComboBox),            // combobox
    direct(R::GridCell),            // gridcell
    direct(R::Code),                // code
    direct(R::ColumnHeader),        // columnheader
    rule(RoleRule::SeparatorRule),  // separator
    direct(R::TabList),             // tablist
    direct(R::RadioButton),         // segment
    direct(R::Window),              // window
    direct(R::Navigation),          // navigation
    direct(R::Grid),                // grid
    rule(RoleRule::NoRole),         // none
    direct(R::Image),               // img
    direct(R::Tooltip),             // tooltip
    direct(R::Canvas),              // canvas
    direct(R::Document),            // document
    direct(R::Figure),              // figure
    direct(R::Table),               // table
    direct(R::Search),              // search
    rule(RoleRule::TextBoxRule),    // searchbox
    direct(R::Complementary),       // complementary
    direct(R::Blockquote),          // blockquote
    direct(R::MenuItemCheckBox),    // menuitemcheckbox
    direct(R::MenuItemRadio),       // menuitemradio
    rule(RoleRule::Fallback),       // scrollbar
    direct(R::SpinButton),          // spinbutton
    direct(R::TabPanel),            // tabpanel
    direct(R::Article),             // article
    direct(R::Terminal),            // terminal
    direct(R::Banner),              // banner
    direct(R::Form),                // form
    direct(R::ContentInfo),         // contentinfo
    direct(R::AlertDialog),         // alertdialog
    direct(R::Log),                 // log
    rule(RoleRule::ButtonRule),     // toggle
    rule(RoleRule::ButtonRule),     // swatch
    rule(RoleRule::ButtonRule),     // sidebar-toggle
    direct(R::RadioGroup),          // segmented
    direct(R::Heading),             // section-header
    direct(R::Label),               // label
    direct(R::Paragraph),           // paragraph
    direct(R::List),                // sidebar-list
    direct(R::TreeGrid),            // treegrid
    direct(R::RowGroup),            // rowgroup
    direct(R::Cell),                // cell
    direct(R::RowHeader),           // rowheader
    direct(R::MenuBar),             // menubar
    direct(R::Timer),               // timer
    direct(R::Meter),               // meter
    rule(RoleRule::SeparatorRule),  // sidebar-grip
    rule(RoleRule::NoRole),         // presentation
}};

namespace {

A11yRole button(const RoleInputs& in) {
  return in.is_default ? R::DefaultButton : R::Button;
}

// Decides whether media, icons and plain groups earn a node: a key or a label is enough.
bool named(const RoleInputs& in) {
  return in.keyed || in.labelled;
}

// The first match wins, so the order is the rule. A modal group that can also be activated is a
// Dialog, and a group with both text and media is a Label. One that is activatable but not
// focus-eligible is no button and falls through to the later tests. Media or a bare container
// without key or label gets no node.
std::optional<A11yRole> group_rule(const RoleInputs& in) {
  if (in.modal) return R::Dialog;
  if (in.activatable && in.focus_eligible) return button(in);
  if (in.scroll_view) return R::ScrollView;
  if (in.has_text) return R::Label;
  if (in.has_media) return named(in) ? std::optional(R::Image) : std::nullopt;
  return named(in) ? std::optional(R::Group) : std::nullopt;
}

// The fallback never answers no role.
A11yRole fallback_rule(const RoleInputs& in) {
  // Unlike in group_rule, activation is tested before modal: an activatable, focus-eligible modal
  // is a Button here and a Dialog there. is_default is not read, and unnamed media or an unnamed
  // container becomes a Group instead of nothing.
  if (in.activatable && in.focus_eligible) return R::Button;
  if (in.modal) return R::Dialog;
  if (in.scroll_view) return R::ScrollView;
  if (in.has_text) return R::Label;
  if (in.has_media) return named(in) ? R::Image : R::Group;
  return R::Group;
}

}  // namespace

std::optional<A11yRole> a11y_role_from_name(std::string_view name, const RoleInputs& in) {
  // Comes before the table, so a real field keeps an input role even under a name such as "none".
  // Secure wins over the name: a secure "searchbox" is a PasswordInput. The search name in turn
  // wins over multi_line.
  if (in.text_field) {
    if (in.secure) return R::PasswordInput;
    if (name == "searchbox") return R::SearchInput;
    return in.multi_line ? R::MultilineTextInput : R::TextInput;
  }
  const auto index = role_index(name);
  // A name outside the table has no index to read an entry with, so it leaves here.
  if (!index) return fallback_rule(in);
  const RoleTableEntry& entry = ROLE_TABLE[*index];
  switch (entry.rule) {
    case RoleRule::Direct:
      return entry.role;
    case RoleRule::NoRole:
      return std::nullopt;
    case RoleRule::GroupRule:
      return group_rule(in);
    case RoleRule::ButtonRule:
      return button(in);
    case RoleRule::IconRule:
      return named(in) ? std::optional(R::Image) : std::nullopt;
    case RoleRule::TextBoxRule:
      // Real fields have returned above, so this is an element merely named "textbox" or
      // "searchbox". It is kept as a Group if it has a key; a label alone is not enough.
      return in.keyed ? std::optional(R::Group) : std::nullopt;
    case RoleRule::SeparatorRule:
      // Only a separator that can be activated is reported; a purely visual divider gets no node.
      return in.activatable ? std::optional(R::Separator) : std::nullopt;
    case RoleRule::Fallback:
      return fallback_rule(in);
  }
  return std::nullopt;
}

// Works from the bridge role, not the name, so names that share a role share its features: "radio"
// and "segment" both become RadioButton and fold their text children. A role not listed gets false
// for all three features, and because of the default case the compiler will not point out a newly
// added role.
RoleFeatures role_features(A11yRole role) {
  switch (role) {
    case R::Cell:
    case R::RowHeader:
    case R::ColumnHeader:
    case R::Alert:
    case R::Status:
    case R::Tooltip:
    case R::Heading:
      return {.name_from_content = true, .selectable = false, .folds_text_children = false};
    case R::Row:
    case R::ListItem:
    case R::TreeItem:
    case R::GridCell:
      return {.name_from_content = true, .selectable = true, .folds_text_children = false};
    case R::ListBoxOption:
    case R::Tab:
      return {.name_from_content = true, .selectable = true, .folds_text_children = true};
    case R::DefaultButton:
    case R::Switch:
    case R::MenuItemCheckBox:
    case R::MenuItemRadio:
      return {.name_from_content = true, .selectable = false, .folds_text_children = true};
    case R::Link:
    case R::MenuItem:
    case R::CheckBox:
    case R::RadioButton:
    case R::Button:
      return {.name_from_content = false, .selectable = false, .folds_text_children = true};
    default:
      return {};
  }
}

}  // namespace tarn
