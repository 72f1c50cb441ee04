/*
 * Holds the fixed table of built-in roles and turns a role name into its position there. That
 * position is the role byte, so row order carries meaning: the RoleIndex constants must equal the
 * positions of their rows, such as 17 for "switch", and a row inserted in the middle would shift
 * each later role. A row's accessibility code is its own position, or that of the row it reads
 * like: "mark" sits at 16 with code 1, the position of "text", and "segment" at 38 with code 20,
 * the position of "radio".
 */
#include "tarn/states/roles.h"

namespace tarn {

namespace {

// html tag, aria role, interactive role, name, accessibility code,
// politeness, interactive, focus.
constexpr std::array<RoleEntry, kRoleCount> kRoles{{
    {"", "", "", "group", 0, Politeness::None, false, false},
    {"", "", "", "text", 1, Politeness::None, false, false},
    {"", "", "", "button", 2, Politeness::None, true, true},
    {"", "", "", "icon", 3, Politeness::None, false, false},
    {"", "", "", "image", 4, Politeness::None, false, false},
    {"", "", "", "textbox", 5, Politeness::None, false, true},
    {"", "", "", "slider", 6, Politeness::None, true, true},
    {"", "", "option", "option", 7, Politeness::None, true, true},
    {"ul", "", "", "list", 8, Politeness::None, false, false},
    {"div", "listbox", "", "listbox", 9, Politeness::None, false, false},
    {"div", "dialog", "", "dialog", 10, Politeness::None, false, false},
    {"li", "", "", "listitem", 11, Politeness::None, false, false},
    {"", "", "", "heading", 12, Politeness::None, false, false},
    {"", "", "tab", "tab", 13, Politeness::None, true, true},
    {"section", "", "", "region", 14, Politeness::None, false, false},
    {"", "", "", "alert", 15, Politeness::Assertive, false, false},
    {"", "", "", "mark", 1, Politeness::None, false, false},
    {"", "", "switch", "switch", 17, Politeness::None, true, true},
    {"", "", "", "link", 18, Politeness::None, true, true},
    {"", "", "menuitem", "menuitem", 19, Politeness::None, true, true},
    {"", "", "radio", "radio", 20, Politeness::None, true, true},
    {"", "", "", "menu", 21, Politeness::None, false, false},
    {"", "", "", "status", 22, Politeness::Polite, false, false},
    {"", "", "", "tree", 23, Politeness::None, false, false},
    {"main", "", "", "main", 24, Politeness::None, false, false},
    {"div", "row", "", "row", 25, Politeness::None, false, false},
    {"", "", "treeitem", "treeitem", 26, Politeness::None, true, false},
    {"", "", "checkbox", "checkbox", 27, Politeness::None, true, true},
    {"", "", "", "toolbar", 28, Politeness::None, false, false},
    {"", "", "", "radiogroup", 29, Politeness::None, false, false},
    {"", "", "", "progressbar", 30, Politeness::None, false, false},
    {"", "", "", "note", 31, Politeness::None, false, false},
    {"", "", "", "combobox", 32, Politeness::None, true, true},
    {"", "", "", "gridcell", 33, Politeness::None, false, false},
    {"", "", "", "code", 34, Politeness::None, false, false},
    {"div", "columnheader", "", "columnheader", 35, Politeness::None, false, false},
    {"", "", "", "separator", 36, Politeness::None, false, false},
    {"", "", "", "tablist", 37, Politeness::None, false, false},
    {"", "", "", "segment", 20, Politeness::None, true, false},
    {"", "", "", "window", 39, Politeness::None, false, false},
    {"nav", "", "", "navigation", 40, Politeness::None, false, false},
    {"", "", "", "grid", 41, Politeness::None, false, false},
    {"", "", "", "none", 42, Politeness::None, false, false},
    {"", "", "", "img", 4, Politeness::None, false, false},
    {"", "", "", "tooltip", 44, Politeness::None, false, false},
    {"", "", "", "canvas", 45, Politeness::None, false, false},
    {"", "", "", "document", 46, Politeness::None, false, false},
    {"figure", "", "", "figure", 47, Politeness::None, false, false},
    {"div", "table", "", "table", 48, Politeness::None, false, false},
    {"", "", "", "search", 49, Politeness::None, false, false},
    {"", "", "", "searchbox", 5, Politeness::None, false, true},
    {"aside", "", "", "complementary", 51, Politeness::None, false, false},
    {"", "", "", "blockquote", 52, Politeness::None, false, false},
    {"", "", "menuitemcheckbox", "menuitemcheckbox", 53, Politeness::None, true, true},
    {"", "", "menuitemradio", "menuitemradio", 54, Politeness::None, true, true},
    {"", "", "", "scrollbar", 55, Politeness::None, false, true},
    {"", "", "", "spinbutton", 56, Politeness::None, true, true},
    {"", "", "", "tabpanel", 57, Politeness::None, false, false},
    {"article", "", "", "article", 58, Politeness::None, false, false},
    {"", "", "", "terminal", 59, Politeness::None, false, false},
    {"header", "", "", "banner", 60, Politeness::None, false, false},
    {"", "", "", "form", 61, Politeness::None, false, false},
    {"footer", "", "", "contentinfo", 62, Politeness::None, false, false},
    {"div", "alertdialog", "", "alertdialog", 63, Politeness::None, false, false},
    {"", "", "", "log", 64, Politeness::Polite, false, false},
    {"", "", "", "toggle", 2, Politeness::None, true, false},
    {"", "", "", "swatch", 2, Politeness::None, true, false},
    {"", "", "", "sidebar-toggle", 2, Politeness::None, true, false},
    {"", "", "", "segmented", 29, Politeness::None, false, false},
    {"", "", "", "section-header", 12, Politeness::None, false, false},
    {"", "", "", "label", 1, Politeness::None, false, false},
    {"", "", "", "paragraph", 71, Politeness::None, false, false},
    {"", "", "", "sidebar-list", 8, Politeness::None, false, false},
    {"", "", "", "treegrid", 73, Politeness::None, false, false},
    {"", "", "", "rowgroup", 74, Politeness::None, false, false},
    {"div", "cell", "", "cell", 75, Politeness::None, false, false},
    {"div", "rowheader", "", "rowheader", 76, Politeness::None, false, false},
    {"", "", "", "menubar", 77, Politeness::None, false, false},
    {"", "", "", "timer", 78, Politeness::None, false, false},
    {"", "", "", "meter", 79, Politeness::None, false, false},
    {"", "", "", "sidebar-grip", 36, Politeness::None, false, false},
    {"", "", "", "presentation", 42, Politeness::None, false, false},
}};

}  // namespace

// Gives the one shared table by reference, without a copy. It is a compile-time constant with
// static storage, so the reference and the string views in its rows, which point at literals, stay
// valid for the whole run, even during static initialisation. The anonymous namespace hides kRoles
// itself, so other files reach the rows through here.
const std::array<RoleEntry, kRoleCount>& role_table() {
  // The array's operator[] does no bounds check, so a caller holding a role byte must sort out
  // kCustomRole first: 255 lies far past the last row, 81.
  return kRoles;
}

// Searches front to back for an exact, case-sensitive match and answers with the row's position,
// not its accessibility code: "searchbox" gives 50, though its code is 5. The rows need no order
// by name, but a repeated name would leave the later row out of reach.
std::optional<std::uint8_t> role_index(std::string_view name) {
  for (std::size_t i = 0; i < kRoles.size(); ++i) {
    // Positions run from 0 to 81, so the cast loses nothing and no result can equal kCustomRole.
    // The table can grow to 255 rows before that stops holding.
    if (kRoles[i].name == name) return static_cast<std::uint8_t>(i);
  }
  // Unknown names end here, the empty one included, since each row has a name. Whether such a name
  // becomes a custom role is left to the caller.
  return std::nullopt;
}

}  // namespace tarn
