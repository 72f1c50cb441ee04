#include "platform/atspi/role.h"

#include <array>

namespace atspi {

namespace {

// AtspiRole of at-spi2-core 2.46. It has no switch role: a switch is a
// toggle button that reports its checked state.
constexpr AtspiRole kPanel{39, "panel"};
constexpr AtspiRole kLandmark{110, "landmark"};
constexpr AtspiRole kEntry{79, "entry"};
constexpr AtspiRole kPushButton{43, "push button"};
constexpr AtspiRole kTable{55, "table"};
constexpr AtspiRole kTableCell{56, "table cell"};
constexpr AtspiRole kListItem{32, "list item"};
constexpr AtspiRole kStatic{116, "static"};

constexpr std::array<AtspiRole, kRoleCount> kAtspiRoles{{
    kTableCell,               // Cell
    {29, "label"},            // Label
    {27, "image"},            // Image
    {88, "link"},             // Link
    {90, "table row"},        // Row
    kListItem,                // ListItem
    {91, "tree item"},        // TreeItem
    kListItem,                // ListBoxOption
    {35, "menu item"},        // MenuItem
    {73, "paragraph"},        // Paragraph
    {7, "check box"},         // CheckBox
    {44, "radio button"},     // RadioButton
    kEntry,                   // TextInput
    kEntry,                   // MultilineTextInput
    kEntry,                   // SearchInput
    {40, "password text"},    // PasswordInput
    kPushButton,              // Button
    kPushButton,              // DefaultButton
    {47, "row header"},       // RowHeader
    {10, "column header"},    // ColumnHeader
    kPanel,                   // RowGroup
    {31, "list"},             // List
    kTable,                   // Table
    {62, "toggle button"},    // Switch
    {33, "menu"},             // Menu
    {101, "notification"},    // Alert
    {2, "alert"},             // AlertDialog
    {109, "article"},         // Article
    kLandmark,                // Banner
    {105, "block quote"},     // Blockquote
    {6, "canvas"},            // Canvas
    kStatic,                  // Code
    {11, "combo box"},        // ComboBox
    kLandmark,                // Complementary
    kLandmark,                // ContentInfo
    {16, "dialog"},           // Dialog
    {82, "document frame"},   // Document
    kPanel,                   // Figure
    {87, "form"},             // Form
    kTable,                   // Grid
    kTableCell,               // GridCell
    kPanel,                   // Group
    {83, "heading"},          // Heading
    {98, "list box"},         // ListBox
    {111, "log"},             // Log
    kLandmark,                // Main
    {34, "menu bar"},         // MenuBar
    {8, "check menu item"},   // MenuItemCheckBox
    {45, "radio menu item"},  // MenuItemRadio
    {103, "level bar"},       // Meter
    kLandmark,                // Navigation
    {97, "comment"},          // Note
    {42, "progress bar"},     // ProgressIndicator
    kPanel,                   // RadioGroup
    kLandmark,                // Region
    {49, "scroll pane"},      // ScrollView
    kLandmark,                // Search
    {51, "slider"},           // Slider
    {52, "spin button"},      // SpinButton
    {50, "separator"},        // Separator
    {54, "status bar"},       // Status
    {37, "page tab"},         // Tab
    {38, "page tab list"},    // TabList
    kPanel,                   // TabPanel
    {115, "timer"},           // Timer
    {63, "tool bar"},         // Toolbar
    {64, "tool tip"},         // Tooltip
    {65, "tree"},             // Tree
    {66, "tree table"},       // TreeGrid
    {23, "frame"},            // Window
    {60, "terminal"},         // Terminal
    kStatic,                  // TextRun
    {85, "section"},          // GenericContainer
}};

}  // namespace

AtspiRole atspi_role(Role role) {
  return kAtspiRoles[static_cast<std::size_t>(role)];
}

bool is_text_input(Role role) {
  return role == Role::TextInput || role == Role::MultilineTextInput || role == Role::SearchInput ||
         role == Role::PasswordInput;
}

}  // namespace atspi
