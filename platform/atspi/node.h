#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/atspi/role.h"

namespace atspi {

// What assistive technology may ask a node to do.
enum class Action : std::uint8_t {
  Click,
  Focus,
  Collapse,
  Expand,
  Decrement,
  Increment,
  ReplaceSelectedText,
  ScrollDown,
  ScrollLeft,
  ScrollRight,
  ScrollUp,
  ScrollIntoView,
  SetScrollOffset,
  SetTextSelection,
  SetValue,
  ShowContextMenu,
  // EditableText's clipboard requests, on the selection the bridge set
  // just before; no node offers them as actions of its own.
  CopyText,
  CutText,
  PasteText,
};

// The actions a node offers.
inline constexpr std::size_t kActionCount = static_cast<std::size_t>(Action::ShowContextMenu) + 1;

// A node's state flags apart from those its properties say.
enum class Flag : std::uint8_t { Busy, Modal, ReadOnly, Disabled, ClipsChildren };

template <typename E>
struct EnumSet {
  std::uint32_t bits = 0;

  void add(E e) { bits |= 1u << static_cast<unsigned>(e); }
  [[nodiscard]] bool has(E e) const { return (bits >> static_cast<unsigned>(e)) & 1u; }
  [[nodiscard]] bool empty() const { return bits == 0; }
  friend bool operator==(const EnumSet&, const EnumSet&) = default;
};

using ActionSet = EnumSet<Action>;
using FlagSet = EnumSet<Flag>;

enum class Toggled : std::uint8_t { False, True, Mixed };
enum class Live : std::uint8_t { Polite, Assertive };
enum class SortDirection : std::uint8_t { Ascending, Descending };

// x0, y0, x1, y1.
struct Rect {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;

  // A NaN coordinate is never equal, so such bounds always count as moved.
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A 2x3 affine map [a, b, c, d, e, f]: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  std::array<double, 6> m{1, 0, 0, 1, 0, 0};

  static Affine scale(double s) { return {{s, 0, 0, s, 0, 0}}; }
  static Affine translate(double x, double y) { return {{1, 0, 0, 1, x, y}}; }
  [[nodiscard]] Affine then(const Affine& outer) const;
  [[nodiscard]] Rect map(const Rect& r) const;
  friend bool operator==(const Affine&, const Affine&) = default;
};

// One end of a text selection: a node (the element's own, or one of its
// text runs) and a character index in it.
struct TextPosition {
  std::uint64_t node = 0;
  std::uint32_t character = 0;

  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

struct TextSelection {
  TextPosition anchor;
  TextPosition focus;

  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

enum class TextDirection : std::uint8_t { LeftToRight, RightToLeft };

// The window's node; every other node hangs below it.
inline constexpr std::uint64_t kWindowId = 1;

// One node as the toolkit hands it to the bridge. Ids follow the toolkit's
// scheme; the window node is 1.
struct Node {
  Role role = Role::Group;
  std::vector<std::uint64_t> children;
  std::optional<std::uint64_t> active_descendant;
  std::optional<std::string> label;
  std::optional<std::string> description;
  std::optional<std::string> value;
  std::optional<std::string> author_id;
  // The toolkit's own kind of node, for nodes that are no widget (a long
  // field's line container and its lines).
  std::optional<std::string> class_name;
  std::optional<std::string> placeholder;
  std::optional<std::string> url;
  std::optional<double> scroll_x;
  std::optional<double> scroll_x_min;
  std::optional<double> scroll_x_max;
  std::optional<double> scroll_y;
  std::optional<double> scroll_y_min;
  std::optional<double> scroll_y_max;
  std::optional<double> numeric_value;
  std::optional<double> min_numeric_value;
  std::optional<double> max_numeric_value;
  std::optional<double> numeric_value_step;
  std::optional<std::uint64_t> size_of_set;
  std::optional<std::uint64_t> position_in_set;
  std::optional<std::uint64_t> level;
  std::optional<bool> expanded;
  std::optional<bool> selected;
  bool invalid = false;
  std::optional<Toggled> toggled;
  std::optional<Live> live;
  std::optional<SortDirection> sort_direction;
  std::optional<Affine> transform;
  std::optional<Rect> bounds;
  // A text run: per character entry its UTF-8 length, its offset along the
  // run from the run's leading edge and its advance, and the entries that
  // begin words.
  std::vector<std::uint8_t> char_lengths;
  std::vector<float> char_positions;
  std::vector<float> char_widths;
  std::vector<std::uint8_t> word_starts;
  std::optional<TextDirection> text_direction;
  std::optional<std::uint64_t> previous_on_line;
  std::optional<std::uint64_t> next_on_line;
  // On an element that shows text: the caret and selection.
  std::optional<TextSelection> text_selection;
  ActionSet actions;
  FlagSet flags;

  friend bool operator==(const Node&, const Node&) = default;
};

}  // namespace atspi
