#pragma once

#include <cstdint>
#include <string_view>

namespace atspi {

// The roles the bridge serves, as the toolkit names them; each maps to one
// AT-SPI role (at-spi2-core 2.46 numbering).
enum class Role : std::uint8_t {
  Cell,
  Label,
  Image,
  Link,
  Row,
  ListItem,
  TreeItem,
  ListBoxOption,
  MenuItem,
  Paragraph,
  CheckBox,
  RadioButton,
  TextInput,
  MultilineTextInput,
  SearchInput,
  PasswordInput,
  Button,
  DefaultButton,
  RowHeader,
  ColumnHeader,
  RowGroup,
  List,
  Table,
  Switch,
  Menu,
  Alert,
  AlertDialog,
  Article,
  Banner,
  Blockquote,
  Canvas,
  Code,
  ComboBox,
  Complementary,
  ContentInfo,
  Dialog,
  Document,
  Figure,
  Form,
  Grid,
  GridCell,
  Group,
  Heading,
  ListBox,
  Log,
  Main,
  MenuBar,
  MenuItemCheckBox,
  MenuItemRadio,
  Meter,
  Navigation,
  Note,
  ProgressIndicator,
  RadioGroup,
  Region,
  ScrollView,
  Search,
  Slider,
  SpinButton,
  Separator,
  Status,
  Tab,
  TabList,
  TabPanel,
  Timer,
  Toolbar,
  Tooltip,
  Tree,
  TreeGrid,
  Window,
  Terminal,
  TextRun,
  GenericContainer,
};

inline constexpr std::size_t kRoleCount = static_cast<std::size_t>(Role::GenericContainer) + 1;

// The AT-SPI role a bridge role is served as.
struct AtspiRole {
  std::uint32_t number = 0;
  // What GetRoleName answers.
  std::string_view name;
};

[[nodiscard]] AtspiRole atspi_role(Role role);

// The roles of fields a user types into.
[[nodiscard]] bool is_text_input(Role role);

// The AT-SPI role of the application root.
inline constexpr AtspiRole kApplicationRole{75, "application"};

}  // namespace atspi
