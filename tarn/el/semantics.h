#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/rc.h"
#include "tarn-core/color.h"
#include "tarn-core/live.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-motion/looping.h"
#include "tarn/el/records.h"
#include "tarn/states/handler_cx.h"
#include "tarn/states/key.h"
#include "tarn/states/states.h"

namespace tarn {

struct HandlerCx;
struct MemoRecord;
struct PresenceDesc;

// How a sortable column is sorted.
enum class A11ySort : std::uint8_t { Unset, Ascending, Descending };

// How assistive technology announces an element's changes; unset takes its
// role's default.
enum class LiveSetting : std::uint8_t { Unset, Off, Polite, Assertive };

// The numeric value of an element for assistive technology.
struct A11yValue {
  enum Numeric : std::uint64_t { kValueAndRange = 1, kRangeOnly = 0, kNone = 2 };

  std::uint64_t numeric = kNone;
  double value = 0.0;
  double min = 0.0;
  double max = 0.0;
  double step = 0.0;
  std::optional<std::string> value_text;
  // What assistive technology reads beside the value: the keys that run
  // the element, a second line of detail, and its place in its set
  // (1-based) with the set's size.
  std::optional<std::string> shortcut_text;
  std::optional<std::string> detail_text;
  std::optional<std::uint64_t> position_in_set;
  std::optional<std::uint64_t> set_size;
  // Keys of the elements that name and describe this one, and of its
  // active descendant; matched against paths and key paths.
  std::optional<std::string> labelled_by;
  std::optional<std::string> described_by;
  std::optional<std::string> active_descendant;
  // A description of its own, read before the described-by element's.
  std::optional<std::string> description;
  bool invalid = false;
  bool read_only = false;
  bool busy = false;
  A11ySort sort = A11ySort::Unset;
};

// The name an element shares with its counterpart in the tree before: a
// new node that declares the id an old node declared, while `fly` is set,
// starts where the old one was drawn and flies to its own place.
struct MatchedId {
  base::Rc<std::string> id;
  bool fly = true;

  friend bool operator==(const MatchedId& a, const MatchedId& b) {
    return *a.id == *b.id && a.fly == b.fly;
  }
};

// The spring an element flies with, in place of the commit's.
struct FlightSpring {
  float duration = 0.4f;  // seconds
  float bounce = 0.0f;

  friend bool operator==(const FlightSpring&, const FlightSpring&) = default;
};

// How an element takes keyboard focus and is stepped.
struct Behaviour {
  // Told every keyboard report while the element has focus, and the end of
  // its key sequence when it loses focus; true when it handled the report.
  std::optional<SharedStateFn<bool(std::uint64_t packed, HandlerCx&)>> keyboard_state_handler;
  // The owner: the key of the element that opened this one (a pop-up's
  // trigger).
  std::optional<std::string> behaviour_text;
  // Keyboard and assistive steps of a slider, positive to increase.
  std::optional<SharedStateFn<void(std::int32_t steps)>> on_step;
  // A released key, paired with the press it ends; true when it was used.
  std::optional<SharedStateFn<bool(const KeyEvent&, HandlerCx&)>> on_key_up;
  std::optional<std::string> focus_ring_target;  // key of the element whose focus shows this ring
  std::optional<FocusRing> focus_ring;
  std::optional<Color> focus_fill;
  std::uint8_t focusable = 0;
  // 1: input's implicit focus rule (press handler plus a focusable role) is off.
  std::uint8_t not_focusable = 0;
  std::uint8_t focus_group = 0;
  std::uint8_t selected = 0;
  std::uint8_t ring_within = 0;
  std::uint8_t no_focus_ring = 0;
  std::uint8_t focus_within_state = 0;
  std::uint8_t ring_condition = 0;
  // The key of the element focus returns to when this element leaves
  // while focus lies inside what it marks.
  std::optional<std::string> focus_return;
  // Negative: the Tab order passes the element over.
  std::int32_t tab_index = 0;
  // 1: focus that leaves an element inside looks for a successor inside first.
  std::uint8_t focus_scope = 0;
  // 1: the element is where a delegating or returning container puts focus.
  std::uint8_t focus_target = 0;
  // 1: focus that lands on the element moves on to its first focus target.
  std::uint8_t delegates_focus = 0;
  // 1: while the element is open, focus and keys stay inside it.
  std::uint8_t modal = 0;
  // 1: Enter presses the element when nothing else takes Enter.
  std::uint8_t default_action = 0;
  // 1, on a focus group: moving focus onto an item presses it.
  std::uint8_t follow_focus = 0;
  // The widget kit's mark on its menu and list items (four values, the
  // item's highlight colour). Input reads only that it is there: the
  // pointer resting on such an item focuses it, and while focus does not
  // show, the first arrow or activation key only shows it.
  std::optional<std::array<float, 4>> marker_value;
};

// What a window last applied of a live binding: the cell's last sample,
// and the fall a show-hold-fade write has pending.
struct LivePlayback {
  explicit LivePlayback(LiveRect cell) : sample(std::move(cell)) {}

  LiveSample sample;
  std::optional<double> fall_at;  // frame time
  float rest = 0.0f;
};

// A live cell driving one animated channel of the element; one per kind.
// The spring moves rising values, the fall spring falling ones; without a
// fall spring the spring moves both, and without either the value jumps.
struct LiveBinding {
  // What the cell's four floats drive: a colour reads them as r, g, b, a;
  // opacity, scale, blur and trim read the first; the offset the first two.
  static constexpr std::uint8_t kOpacity = 0;
  static constexpr std::uint8_t kOffset = 1;
  static constexpr std::uint8_t kScale = 2;
  static constexpr std::uint8_t kFill = 3;
  // Position and size relative to the parent.
  static constexpr std::uint8_t kFrame = 4;
  static constexpr std::uint8_t kBlur = 5;
  static constexpr std::uint8_t kTrim = 6;
  static constexpr std::uint8_t kTextColor = 7;
  static constexpr std::uint8_t kBorderColor = 8;
  // The colour of the element's first shadow.
  static constexpr std::uint8_t kShadowColor = 9;
  // The top and bottom colours of the element's two-colour gradient.
  static constexpr std::uint8_t kGradientFirst = 10;
  static constexpr std::uint8_t kGradientSecond = 11;

  LiveRect cell;
  std::optional<float> spring_duration;
  std::optional<float> spring_bounce;
  std::uint8_t kind = 0;
  std::optional<float> fall_duration;
  std::optional<float> fall_bounce;
  // Made with the binding and shared by its copies, so a view that keeps
  // its bindings across builds keeps what the window last applied.
  std::shared_ptr<LivePlayback> playback;
};

// Who edits a field. The application keeps one per editing state for as
// long as that state lives and hands it to every build of the field, so the
// commit can tell a rebuilt field from a new one, and an editor that went
// away from one that only left the tree.
struct EditorIdentity {};

// The element-model share of a text field's state; the editing state itself
// lives in the application behind the buffer accessor.
struct EditField {
  EditField() = default;
  // A field showing `shown`, its display copy made once rather than over a
  // default buffer.
  explicit EditField(const EditBuffer& shown) : display_buffer(shown) {}

  std::string placeholder;
  Color placeholder_color;
  // 0: the commit derives the hint colour from the foreground at alpha 0.4.
  std::uint8_t placeholder_color_set = 0;
  std::optional<SharedStateFn<EditBuffer&()>> buffer;
  std::optional<SharedStateFn<void()>> on_submit;
  std::optional<SharedStateFn<void()>> on_change;
  std::array<Color, 2> accent_colors{};
  std::uint8_t accent_colors_set = 0;
  std::uint8_t in_text_area = 0;
  // 1: the field shows its text on one line, scrolled to the caret.
  std::uint8_t single_line_display = 0;
  // 1: the field asks for focus, as when the application focused it.
  std::uint8_t active = 0;
  // 1: misspelled words are marked and the field menu offers fixes.
  std::uint8_t spellcheck = 0;
  std::optional<base::Rc<EditorIdentity>> editor;

  // What the field displays: a copy of its buffer, the style runs the field
  // adds over it, its selection and decoration colours and the two colours
  // of its links.
  EditBuffer display_buffer;
  std::vector<TextSpan> extra_runs;
  TextColors display_colors;
  std::array<Color, 2> link_colors{};
};

// The property a state track drives; the commit leaves a property that has
// a track to it. Fill, text and border colours and the three further paint
// properties are paint's.
enum class TrackProperty : std::uint8_t {
  Opacity = 0,
  Offset = 1,
  Scale = 2,
  FillColor = 3,
  Frame = 4,
  Blur = 5,
  Typed = 6,
  TextColor = 7,
  BorderColor = 8,
  Paint9 = 9,
  Paint10 = 10,
  Paint11 = 11,
};

// A short animation that a state such as hover or press drives on one
// property. Its clock positions and values belong to the element, not to
// the record: each commit moves them from the old record to the new one.
struct StateTrack {
  std::array<double, 2> times{};
  std::array<float, 4> start{};
  std::array<float, 4> value{};
  // Tells tracks of the same property apart.
  std::uint64_t key = 0;
  TrackProperty property = TrackProperty::Opacity;

  friend bool operator==(const StateTrack&, const StateTrack&) = default;
};

// Whether an element scrolls its content.
enum class ScrollSetting : std::uint8_t { Scrolls = 0, FollowsEnd = 1, None = 2 };

// The axes a scroll container moves its content along.
enum class ScrollAxes : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };

// How a scroll container fades one edge while content lies beyond it.
struct EdgeFadeSpec {
  enum class Kind : std::uint8_t { Smooth = 0, Curve = 1, Unset = 2 };

  Kind kind = Kind::Smooth;
  float length = 0.0f;  // times the paint scale
  float ramp = 15.0f;   // the distance over which the fade deepens
  bool hard = false;
  bool inverted = false;
  std::array<std::array<float, 2>, 3> curve{};
};

enum class FadeAxes : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };

// The fades of a scroll container's edges: the leading spec for the top and
// left edges, the trailing one for bottom and right unless it is unset.
struct EdgeFades {
  EdgeFadeSpec leading;
  EdgeFadeSpec trailing{.kind = EdgeFadeSpec::Kind::Unset};
  FadeAxes axes = FadeAxes::Vertical;
  bool trailing_only = false;
  float length = 0.0f;  // no fades unless positive
  // Scrolled content fades out under a stuck first child of the container.
  bool fade_under_sticky = false;
};

// The edge a sticky element holds to while its container scrolls.
enum class StickyEdge : std::uint8_t { Top = 0, Bottom = 1, Horizontal = 2, None = 3 };

// How an element sticks to its scroll container's edge, `inset` points in.
struct StickySpec {
  // Mode bit: no line under the stuck element where scrolled content fades out.
  static constexpr std::uint8_t kNoLine = 0x01;

  float inset = 0.0f;
  std::uint8_t mode = 0;
  StickyEdge edge = StickyEdge::Top;

  friend bool operator==(const StickySpec&, const StickySpec&) = default;
};

// What an element is for keyboard users and assistive technology.
struct Semantics {
  enum Toggled : std::uint8_t { kOff = 0, kOn = 1, kNoToggle = 3 };

  std::vector<LiveBinding> live_bindings;
  std::optional<std::string> label;
  std::optional<A11yValue> a11y_value;
  std::uint8_t disabled = 0;
  std::uint8_t toggled = kNoToggle;
  // Whether what the element opens is shown; absent when it opens nothing.
  std::optional<bool> expanded;
  // The path of the scroll container the element drives (a scroll bar).
  std::optional<std::string> scroll_target;
  // The role name while the element's role byte is the custom one.
  std::string_view custom_role = "group";
  // 1: the element is a list item's bullet or number, which a copy as HTML
  // leaves to the list.
  std::uint8_t list_marker = 0;
  std::optional<base::Rc<Behaviour>> behaviour;
  // The memo link: a memo recording this element stands for.
  std::optional<base::Rc<MemoRecord>> memo;
  std::optional<EditField> edit_field;  // present exactly on text inputs
  // How the element's own changes move, when it says; the commit's spring
  // otherwise.
  std::optional<TransitionSpec> transition;
  // In declaration order.
  std::vector<StateTrack> state_tracks;
  // A repeating motion, or a sequence played once.
  std::optional<LoopSpec> loop;
  float aux_scale = 1.0f;  // rate factor of looping motion
  std::optional<MatchedId> matched;
  std::optional<FlightSpring> flight_spring;
  // 1: while the element's width still springs, a new layout places it and
  // its subtree at once and keeps its content where it was drawn, then
  // moves it home by the element's offset.
  std::uint8_t landing_hold = 0;
  ScrollSetting scroll = ScrollSetting::None;
  ScrollAxes scroll_axes = ScrollAxes::Vertical;
  // Non-zero: a vertical scroll container keeps the element the user reads
  // where it is while content above it changes.
  std::uint8_t anchoring = 0;
  // A scroll container that anchors and reveals pass over.
  bool hidden_from_reveals = false;
  // Space kept around a revealed element; NaN takes what the view leaves free.
  float reveal_margin = std::numeric_limits<float>::quiet_NaN();
  EdgeFades edge_fades;
  // A sticky header that holds the view while stuck.
  std::optional<StickySpec> sticky;
  // 1: the element only decorates its parent, which carries the name;
  // assistive technology passes it over.
  std::uint8_t decorative = 0;
  // A heading's level, 1 the highest.
  std::optional<std::uint32_t> heading_level;
  LiveSetting live = LiveSetting::Unset;
  // A scroll container tells assistive technology its offsets.
  bool exposes_scroll_state = false;
  // What the element shows is a secret: it never reaches a name, a
  // description or a value.
  bool secure = false;
  // How the element enters and leaves the tree, when it says; the
  // commit's default fade otherwise. Never changed once made.
  std::shared_ptr<const PresenceDesc> presence;

  Behaviour& behaviour_mut();
};

}  // namespace tarn
