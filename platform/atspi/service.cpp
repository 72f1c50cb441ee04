/*
 * Answers AT-SPI2 calls from the served state and turns tree events into signals. answer_call()
 * parses the path, resolves it to the application root or a live node, and hands the call to the
 * handler of its interface, which checks the signature, reads the arguments in order and builds a
 * reply. Calls that would change a node leave the tree alone: they go to the window's on_action
 * hook, and their effect comes back with a later update. The emit functions resolve and write
 * objects with the same helpers, so signals and replies describe a node alike.
 */
#include "platform/atspi/service.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/utf8.h"
#include "platform/atspi/text_view.h"

namespace atspi {

namespace {

using os::bus::CallAnswer;
using os::bus::CallError;
using os::bus::Message;

constexpr std::string_view kAccessible = "org.a11y.atspi.Accessible";
constexpr std::string_view kApplication = "org.a11y.atspi.Application";
constexpr std::string_view kComponent = "org.a11y.atspi.Component";
constexpr std::string_view kActionIface = "org.a11y.atspi.Action";
constexpr std::string_view kValue = "org.a11y.atspi.Value";
constexpr std::string_view kCache = "org.a11y.atspi.Cache";
constexpr std::string_view kText = "org.a11y.atspi.Text";
constexpr std::string_view kEditableText = "org.a11y.atspi.EditableText";
constexpr std::string_view kProperties = "org.freedesktop.DBus.Properties";
// Component coordinate types.
constexpr std::uint32_t kScreenCoords = 0;

// These are D-Bus's standard error names, which let a client tell a vanished object from bad
// arguments or an unserved method.
CallError unknown_object(std::string_view path) {
  return {"org.freedesktop.DBus.Error.UnknownObject", fmt::format("no object at {}", path)};
}
CallError invalid_args(std::string_view what) {
  return {"org.freedesktop.DBus.Error.InvalidArgs", std::string(what)};
}
CallError unknown_method(const Message& call) {
  return {"org.freedesktop.DBus.Error.UnknownMethod",
          fmt::format("{}.{} is not served here", call.interface(), call.member())};
}

// What a path names: the application root, one node of a window, or the
// cache.
struct Target {
  // The cache has a kind of its own because it is no accessible object: resolve() refuses it, and
  // answer_call() handles it before resolving.
  enum class Kind : std::uint8_t { Root, Node, Cache } kind = Kind::Root;
  std::uint32_t window = 0;
  std::uint64_t node = 0;
};

// Accepts a number only if it fills the whole text: "12" gives 12, while "12x", "+1", an empty
// text and a value too large for T give nullopt.
template <typename T>
std::optional<T> parse_number(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Takes apart a path of the form prefix/window/node: "/3/42" after the prefix gives window 3 and
// node 42. A further part fails, since "/3/42/1" leaves "42/1" as the node, which parse_number()
// refuses. Only the form is checked here; resolve() finds out whether the window and node exist.
std::optional<Target> parse_target(std::string_view path) {
  if (path == kRootPath) return Target{};
  if (path == kCachePath) return Target{.kind = Target::Kind::Cache};
  if (!path.starts_with(kAccessiblePrefix)) return std::nullopt;
  std::string_view rest = path.substr(kAccessiblePrefix.size());
  // Keeps out a path whose component merely begins like the prefix and then goes on with other
  // letters.
  if (!rest.starts_with('/')) return std::nullopt;
  rest.remove_prefix(1);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto window = parse_number<std::uint32_t>(rest.substr(0, slash));
  auto node = parse_number<std::uint64_t>(rest.substr(slash + 1));
  if (!window || !node) return std::nullopt;
  return Target{.kind = Target::Kind::Node, .window = *window, .node = *node};
}

// A call's resolved object: the root, or a live node of a window.
struct Object {
  bool root = true;
  std::uint32_t window = 0;
  std::uint64_t id = 0;
  // Both pointers are null for the root, so root must be tested before they are followed. For a
  // node both are set and point into the ServiceState, so an Object must not be kept across a tree
  // update or the removal of its window.
  const ServedWindow* served = nullptr;
  const Node* node = nullptr;
};

// Nullopt stands for a malformed path, the cache, an unknown window, a node the copy does not hold
// and a folded node alike; answer_call() reports them all as an unknown object.
std::optional<Object> resolve(const ServiceState& state, std::string_view path) {
  auto target = parse_target(path);
  if (!target || target->kind == Target::Kind::Cache) return std::nullopt;
  if (target->kind == Target::Kind::Root) return Object{};
  auto it = state.windows.find(target->window);
  if (it == state.windows.end()) return std::nullopt;
  const Node* node = it->second.tree.find(target->node);
  // Runs are read through their element; they are no objects of their own.
  if (!node || is_folded(*node)) return std::nullopt;
  return Object{.root = false,
                .window = target->window,
                .id = target->node,
                .served = &it->second,
                .node = node};
}

// The (so) pair is AT-SPI's object reference: the owner's bus name and the object's path there.
void write_ref(Message& m, std::string_view bus, std::string_view path) {
  m.open('r', "so").string(bus).object_path(path).close();
}

ObjectRef self_ref(const ServiceState& state, const Object& o) {
  return {state.bus_name, o.root ? std::string(kRootPath) : node_path(o.window, o.id)};
}

// The root's parent is the desktop that Embed returned, which lives on another connection and so
// brings its own bus name. The window node's parent is the root, which the tree knows nothing of,
// so that case comes before parent_of().
ObjectRef parent_ref(const ServiceState& state, const Object& o) {
  if (o.root) {
    if (state.desktop) return *state.desktop;
    return {"", std::string(kNullPath)};
  }
  if (o.id == kWindowId) return {state.bus_name, std::string(kRootPath)};
  auto parent = o.served->tree.parent_of(o.id);
  if (!parent) return {state.bus_name, std::string(kNullPath)};
  return {state.bus_name, node_path(o.window, *parent)};
}

// Windows without a window node yet, folded children and ids the tree does not hold are left out.
// A position in this list can therefore differ from the position in the node's own children.
std::vector<ObjectRef> children_refs(const ServiceState& state, const Object& o) {
  std::vector<ObjectRef> refs;
  if (o.root) {
    for (const auto& [window, served] : state.windows) {
      if (served.tree.find(kWindowId)) refs.push_back({state.bus_name, node_path(window, 1)});
    }
    return refs;
  }
  for (std::uint64_t child : o.node->children) {
    const Node* c = o.served->tree.find(child);
    if (c && !is_folded(*c)) refs.push_back({state.bus_name, node_path(o.window, child)});
  }
  return refs;
}

// A label wins even when it is empty; the value stands in only for a Label node that has none.
std::string name_of(const ServiceState& state, const Object& o) {
  if (o.root) return state.app_name;
  if (o.node->label) return *o.node->label;
  // Clients read a label's text as its name.
  if (o.node->role == Role::Label && o.node->value) return *o.node->value;
  return "";
}

std::uint32_t role_number_of(const Object& o) {
  return o.root ? kApplicationRole.number : atspi_role(o.node->role).number;
}

std::string_view role_name_of(const Object& o) {
  return o.root ? kApplicationRole.name : atspi_role(o.node->role).name;
}

// Counts by the same rule as children_refs(), so GetChildAtIndex with this result leads back to
// the object. With children 5, 6 and 7, where 6 is folded, node 7 has index 1. The root, and a
// node its parent does not list, get -1.
std::int32_t index_of(const ServiceState& state, const Object& o) {
  if (o.root) return -1;
  if (o.id == kWindowId) {
    std::int32_t i = 0;
    for (const auto& [window, served] : state.windows) {
      // Compared before the count goes up, so i is the number of served windows ahead of this one.
      if (window == o.window) return i;
      if (served.tree.find(kWindowId)) ++i;
    }
    return -1;
  }
  auto parent = o.served->tree.parent_of(o.id);
  const Node* p = parent ? o.served->tree.find(*parent) : nullptr;
  if (!p) return -1;
  std::int32_t i = 0;
  for (std::uint64_t child : p->children) {
    if (child == o.id) return i;
    const Node* c = o.served->tree.find(child);
    if (c && !is_folded(*c)) ++i;
  }
  return -1;
}

// All three are needed because the EditableText calls are carried out with them: SetTextContents
// as SetValue, inserting and deleting as a selection followed by ReplaceSelectedText.
bool editable(const Node& node) {
  return node.actions.has(Action::SetValue) && node.actions.has(Action::ReplaceSelectedText) &&
         node.actions.has(Action::SetTextSelection);
}

// Text and EditableText are listed under the same tests that answer_call() uses to let their calls
// through. Change both together, or clients are offered an interface that then refuses them.
std::vector<std::string> interfaces_of(const Object& o) {
  std::vector<std::string> names{std::string(kAccessible)};
  if (o.root) {
    names.emplace_back(kApplication);
    return names;
  }
  names.emplace_back(kComponent);
  if (!served_actions(*o.node).empty()) names.emplace_back(kActionIface);
  if (o.node->numeric_value) names.emplace_back(kValue);
  if (has_text(o.served->tree, *o.node)) names.emplace_back(kText);
  if (editable(*o.node)) names.emplace_back(kEditableText);
  return names;
}

// The root has no state set. A node's states also depend on whether its window is active, so the
// same node can answer differently before and after an activation.
std::array<std::uint32_t, 2> states_of(const Object& o) {
  if (o.root) return {};
  return o.served->tree.states(o.id, o.served->active);
}

void write_states(Message& m, const std::array<std::uint32_t, 2>& words) {
  m.open('a', "u").u32(words[0]).u32(words[1]).close();
}

// The fields follow the signature strictly: the object, its application, its parent, index, child
// count, interfaces, name, role, description and states. cache_call() spells out the same struct
// type for its array, so a changed field has to be changed there too.
void write_cache_item(Message& m, const ServiceState& state, const Object& o) {
  const ObjectRef self = self_ref(state, o);
  const ObjectRef parent = parent_ref(state, o);
  m.open('r', "(so)(so)(so)iiassusau");
  write_ref(m, self.bus, self.path);
  write_ref(m, state.bus_name, kRootPath);
  write_ref(m, parent.bus, parent.path);
  // The count comes from children_refs() rather than from the node's list, so it leaves out the
  // same children as the index beside it does.
  m.i32(index_of(state, o)).i32(static_cast<std::int32_t>(children_refs(state, o).size()));
  m.open('a', "s");
  for (const auto& name : interfaces_of(o))
    m.string(name);
  m.close();
  m.string(name_of(state, o)).u32(role_number_of(o));
  m.string(o.root ? "" : o.node->description.value_or(""));
  write_states(m, states_of(o));
  m.close();
}

std::vector<std::pair<std::string, std::string>> attributes_of(const Object& o) {
  std::vector<std::pair<std::string, std::string>> attributes{{"toolkit", "Tarn"}};
  if (o.root) return attributes;
  const Node& n = *o.node;
  // The attribute is one higher than the stored level: 0 goes out as "1".
  if (n.level) attributes.emplace_back("level", std::to_string(*n.level + 1));
  if (n.live) attributes.emplace_back("live", *n.live == Live::Assertive ? "assertive" : "polite");
  if (n.sort_direction) {
    attributes.emplace_back(
        "sort", *n.sort_direction == SortDirection::Ascending ? "ascending" : "descending");
  }
  if (n.placeholder) attributes.emplace_back("placeholder-text", *n.placeholder);
  if (n.author_id) attributes.emplace_back("id", *n.author_id);
  return attributes;
}

base::Result<Message> reply_to(Message& call) {
  return Message::method_return(call);
}

// The answer of a reply built by `fill`, or the write error it met.
template <typename Fill>
CallAnswer answer(Message& call, Fill fill) {
  auto reply = reply_to(call);
  if (!reply) return std::unexpected(CallError{"org.freedesktop.DBus.Error.Failed", reply.error()});
  fill(*reply);
  // The writes inside fill are not checked one by one. This single test at the end turns a reply
  // that met an error into a Failed answer instead of sending it half written.
  if (reply->write_error()) {
    return std::unexpected(CallError{"org.freedesktop.DBus.Error.Failed", *reply->write_error()});
  }
  return std::move(*reply);
}

// With the whole signature compared first, the typed reads that follow find the types they ask
// for, and their value_or() defaults are only a fallback.
bool body_is(const Message& call, std::string_view signature) {
  return call.signature() == signature;
}

// Replies as soon as the hook returns. The true says nothing of what the toolkit makes of the
// request.
CallAnswer request(Message& call, const Object& o, ActionRequest r) {
  if (o.served->on_action) o.served->on_action(std::move(r));
  return answer(call, [](Message& m) { m.boolean(true); });
}

// Window pixels, or screen pixels with the window's origin added.
std::optional<Rect> extents(const Object& o, std::uint32_t coord_type) {
  // A node without bounds yields nullopt, which callers turn into a rectangle of zeros or a missed
  // hit. With the origin at x = 300, a left edge of 20 becomes 320 in screen coordinates.
  auto r = o.served->tree.window_bounds(o.id);
  if (!r) return std::nullopt;
  if (coord_type == kScreenCoords) {
    r->x0 += o.served->origin_x;
    r->x1 += o.served->origin_x;
    r->y0 += o.served->origin_y;
    r->y1 += o.served->origin_y;
  }
  return r;
}

// Converting a double that does not fit an int32 is undefined in C++, so the value is limited
// first: 3e9 becomes 2147483647. NaN would pass through the clamp, so it is caught before, and
// infinities become 0 as well.
std::int32_t to_i32(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

// The left and top edges belong to the box, the right and bottom ones do not. A point on the edge
// between neighbours hits just one: x = 10 lies in 10 to 20, not in 0 to 10.
bool contains(const Rect& r, double x, double y) {
  return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

// Walks down from o, one level per step, until no child contains the point. The box of o itself is
// not tested, and o is never the result; nullopt means that none of its children was hit.
std::optional<std::uint64_t> node_at_point(const Object& o, double x, double y,
                                           std::uint32_t coord_type) {
  const TreeCopy& tree = o.served->tree;
  Object at = o;
  std::optional<std::uint64_t> found;
  // Each step goes one level down; a tree deeper than its node count is a
  // cycle a bad update made.
  for (std::size_t steps = 0; steps <= tree.nodes().size(); ++steps) {
    std::optional<std::uint64_t> next;
    for (std::uint64_t child : at.node->children) {
      const Node* n = tree.find(child);
      if (!n || is_folded(*n)) continue;
      Object c{.root = false, .window = o.window, .id = child, .served = o.served, .node = n};
      auto r = extents(c, coord_type);
      // The loop goes on after a hit, so of overlapping siblings the last in order is taken.
      if (r && contains(*r, x, y)) next = child;
    }
    if (!next) break;
    found = next;
    at.id = *next;
    // Not null, because next is set only for a child that find() has just returned.
    at.node = tree.find(*next);
  }
  return found;
}

std::optional<CallAnswer> accessible_call(ServiceState& state, Message& call, const Object& o) {
  const std::string_view member = call.member();
  if (member == "GetChildAtIndex") {
    if (!body_is(call, "i")) return std::unexpected(invalid_args("GetChildAtIndex takes (i)"));
    const auto index = call.read_i32().value_or(-1);
    const auto children = children_refs(state, o);
    // The sign is tested before the cast, which would turn -1 into a huge index. An unreadable
    // argument arrives as -1 and is refused here too.
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) {
      return std::unexpected(invalid_args("child index out of range"));
    }
    return answer(call,
                  [&](Message& m) { write_ref(m, children[index].bus, children[index].path); });
  }
  // The methods below take no arguments, so one test serves them all. GetChildAtIndex, which takes
  // one, has to be handled above it.
  if (!body_is(call, ""))
    return std::unexpected(invalid_args(fmt::format("{} takes no arguments", member)));
  if (member == "GetChildren") {
    return answer(call, [&](Message& m) {
      m.open('a', "(so)");
      for (const auto& r : children_refs(state, o))
        write_ref(m, r.bus, r.path);
      m.close();
    });
  }
  if (member == "GetIndexInParent") {
    return answer(call, [&](Message& m) { m.i32(index_of(state, o)); });
  }
  // No relations are served, but the reply must still have the declared type, so an empty array
  // goes out.
  if (member == "GetRelationSet") {
    return answer(call, [](Message& m) { m.open('a', "(ua(so))").close(); });
  }
  if (member == "GetRole") return answer(call, [&](Message& m) { m.u32(role_number_of(o)); });
  if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
    return answer(call, [&](Message& m) { m.string(role_name_of(o)); });
  }
  if (member == "GetState") return answer(call, [&](Message& m) { write_states(m, states_of(o)); });
  if (member == "GetAttributes") {
    return answer(call, [&](Message& m) {
      m.open('a', "{ss}");
      for (const auto& [k, v] : attributes_of(o))
        m.open('e', "ss").string(k).string(v).close();
      m.close();
    });
  }
  if (member == "GetApplication") {
    return answer(call, [&](Message& m) { write_ref(m, state.bus_name, kRootPath); });
  }
  if (member == "GetInterfaces") {
    return answer(call, [&](Message& m) {
      m.open('a', "s");
      for (const auto& name : interfaces_of(o))
        m.string(name);
      m.close();
    });
  }
  return std::unexpected(unknown_method(call));
}

std::optional<CallAnswer> component_call(const ServiceState& state, Message& call,
                                         const Object& o) {
  const std::string_view member = call.member();
  if (member == "GetExtents" || member == "GetPosition") {
    if (!body_is(call, "u"))
      return std::unexpected(invalid_args(fmt::format("{} takes (u)", member)));
    const auto type = call.read_u32().value_or(0);
    // A node without bounds answers zeros rather than an error.
    const Rect r = extents(o, type).value_or(Rect{});
    if (member == "GetPosition") {
      return answer(call, [&](Message& m) { m.i32(to_i32(r.x0)).i32(to_i32(r.y0)); });
    }
    // Extents travel as one struct, while GetPosition and GetSize send two separate integers.
    // Width and height are rounded from the exact difference: edges at 0.4 and 10.6 give a width
    // of 10, although the edges themselves round to 0 and 11.
    return answer(call, [&](Message& m) {
      m.open('r', "iiii")
          .i32(to_i32(r.x0))
          .i32(to_i32(r.y0))
          .i32(to_i32(r.x1 - r.x0))
          .i32(to_i32(r.y1 - r.y0))
          .close();
    });
  }
  if (member == "GetSize") {
    if (!body_is(call, "")) return std::unexpected(invalid_args("GetSize takes no arguments"));
    // The size is the same wherever the window stands, so a type other than screen coordinates is
    // asked for and no origin is added.
    const Rect r = extents(o, 1).value_or(Rect{});
    return answer(call, [&](Message& m) { m.i32(to_i32(r.x1 - r.x0)).i32(to_i32(r.y1 - r.y0)); });
  }
  if (member == "Contains" || member == "GetAccessibleAtPoint") {
    if (!body_is(call, "iiu"))
      return std::unexpected(invalid_args(fmt::format("{} takes (iiu)", member)));
    const double x = call.read_i32().value_or(0);
    const double y = call.read_i32().value_or(0);
    const auto type = call.read_u32().value_or(0);
    if (member == "Contains") {
      auto r = extents(o, type);
      return answer(call, [&](Message& m) { m.boolean(r && contains(*r, x, y)); });
    }
    auto hit = node_at_point(o, x, y, type);
    return answer(call, [&](Message& m) {
      if (hit) {
        write_ref(m, state.bus_name, node_path(o.window, *hit));
      } else {
        write_ref(m, "", kNullPath);
      }
    });
  }
  if (member == "GetLayer")
    return answer(call, [&](Message& m) { m.u32(o.id == kWindowId ? 7 : 3); });
  if (member == "GetMDIZOrder") return answer(call, [](Message& m) { m.i32(0); });
  if (member == "GetAlpha") return answer(call, [](Message& m) { m.f64(1.0); });
  if (member == "GrabFocus") {
    // A node that does not offer focus answers false, and the toolkit hears nothing of the call.
    if (!o.node->actions.has(Action::Focus))
      return answer(call, [](Message& m) { m.boolean(false); });
    return request(call, o, {.action = Action::Focus, .target = o.id, .data = {}});
  }
  if (member == "ScrollTo") {
    if (!body_is(call, "u")) return std::unexpected(invalid_args("ScrollTo takes (u)"));
    if (!o.node->actions.has(Action::ScrollIntoView)) {
      return answer(call, [](Message& m) { m.boolean(false); });
    }
    return request(call, o, {.action = Action::ScrollIntoView, .target = o.id, .data = {}});
  }
  return std::unexpected(unknown_method(call));
}

std::optional<CallAnswer> action_call(Message& call, const Object& o) {
  const std::string_view member = call.member();
  // The client's index counts within this list, which is built from the node's present actions at
  // each call. After an update that adds or drops an action, the same index can mean another one.
  const auto actions = served_actions(*o.node);
  if (member == "GetActions") {
    if (!body_is(call, "")) return std::unexpected(invalid_args("GetActions takes no arguments"));
    return answer(call, [&](Message& m) {
      m.open('a', "(sss)");
      for (Action a : actions)
        m.open('r', "sss").string(action_name(a)).string("").string("").close();
      m.close();
    });
  }
  if (!body_is(call, "i"))
    return std::unexpected(invalid_args(fmt::format("{} takes (i)", member)));
  const auto index = call.read_i32().value_or(-1);
  if (index < 0 || static_cast<std::size_t>(index) >= actions.size()) {
    return std::unexpected(invalid_args("action index out of range"));
  }
  const Action a = actions[index];
  if (member == "DoAction") return request(call, o, {.action = a, .target = o.id, .data = {}});
  if (member == "GetName" || member == "GetLocalizedName") {
    return answer(call, [&](Message& m) { m.string(action_name(a)); });
  }
  if (member == "GetDescription" || member == "GetKeyBinding") {
    return answer(call, [](Message& m) { m.string(""); });
  }
  return std::unexpected(unknown_method(call));
}

// Makes the same shift as extents(), for character boxes, which come from a TextView in window
// pixels.
Rect to_coords(const Object& o, Rect r, std::uint32_t coord_type) {
  if (coord_type == kScreenCoords) {
    r.x0 += o.served->origin_x;
    r.x1 += o.served->origin_x;
    r.y0 += o.served->origin_y;
    r.y1 += o.served->origin_y;
  }
  return r;
}

// Text extents are four separate integers, unlike the struct that Component's GetExtents sends;
// the two cannot share a writer.
void write_box(Message& m, const Rect& r) {
  m.i32(to_i32(r.x0)).i32(to_i32(r.y0)).i32(to_i32(r.x1 - r.x0)).i32(to_i32(r.y1 - r.y0));
}

// The old API's boundary types: char, word start and end, sentence start
// and end, line start and end.
TextGranularity granularity_of_boundary(std::uint32_t boundary) {
  // The start and end variants of a unit are answered alike: 1 and 2 both mean the whole word. The
  // value 0 and unknown ones fall back to single characters.
  switch (boundary) {
    case 1:
    case 2:
      return TextGranularity::Word;
    case 3:
    case 4:
      return TextGranularity::Sentence;
    case 5:
    case 6:
      return TextGranularity::Line;
    default:
      return TextGranularity::Char;
  }
}

// The common end of the calls that set a selection or move the caret. Start and end must be
// clamped to the view already, since they are turned into positions as they are. Without the
// action or a hook the client gets false.
CallAnswer select_text(Message& call, const Object& o, const TextView& view, std::int32_t start,
                       std::int32_t end) {
  if (!o.node->actions.has(Action::SetTextSelection) || !o.served->on_action) {
    return answer(call, [](Message& m) { m.boolean(false); });
  }
  // Start becomes the anchor and end the focus. text_position_of() turns an offset in the
  // element's text into the node and character index that the toolkit's request needs.
  const TextSelection selection{text_position_of(o.served->tree, o.id, view, start),
                                text_position_of(o.served->tree, o.id, view, end)};
  return request(call, o, {.action = Action::SetTextSelection, .target = o.id, .data = selection});
}

CallAnswer text_span_answer(Message& call, const TextView& view, TextSpan span) {
  return answer(call, [&](Message& m) {
    m.string(view.slice(span.start, span.end)).i32(span.start).i32(span.end);
  });
}

std::optional<CallAnswer> text_call(Message& call, const Object& o) {
  const std::string_view member = call.member();
  // Built anew for each call, so it always fits the present tree. Offsets count characters;
  // byte_of leads from a character to its place in the UTF-8 text.
  const TextView view = text_view(o.served->tree, o.id);
  const std::int32_t count = view.count();
  const auto args = [&](std::string_view signature) { return body_is(call, signature); };
  const auto wrong = [&](std::string_view signature) {
    return std::unexpected(invalid_args(fmt::format("{} takes ({})", member, signature)));
  };
  if (member == "GetText") {
    if (!args("ii")) return wrong("ii");
    // Each read takes the next argument from the message, so start has to be read in a statement
    // before end.
    const std::int32_t start = clamp_offset(view, call.read_i32().value_or(0));
    const std::int32_t end = clamp_offset(view, call.read_i32().value_or(0));
    // A reversed range gives an empty text, so slice() is never asked for an end before its start.
    return answer(call, [&](Message& m) { m.string(end < start ? "" : view.slice(start, end)); });
  }
  if (member == "GetCharacterAtOffset") {
    if (!args("i")) return wrong("i");
    // Not clamped, unlike in the calls around it: an offset at or past the end has to answer 0,
    // not the last character.
    const std::int32_t at = call.read_i32().value_or(-1);
    char32_t c = 0;
    if (at >= 0 && at < count) c = base::decode_utf8(view.text, view.byte_of[at]).code_point;
    return answer(call, [&](Message& m) { m.i32(static_cast<std::int32_t>(c)); });
  }
  if (member == "GetStringAtOffset") {
    if (!args("iu")) return wrong("iu");
    const std::int32_t at = clamp_offset(view, call.read_i32().value_or(0));
    const std::uint32_t g = call.read_u32().value_or(0);
    // Tested before the cast, which would accept any number and yield a value that no granularity
    // stands for.
    if (g > 4) return std::unexpected(invalid_args("unknown granularity"));
    return text_span_answer(call, view, text_unit_at(view, at, static_cast<TextGranularity>(g)));
  }
  if (member == "GetTextAtOffset" || member == "GetTextBeforeOffset" ||
      member == "GetTextAfterOffset") {
    if (!args("iu")) return wrong("iu");
    const std::int32_t at = clamp_offset(view, call.read_i32().value_or(0));
    const TextGranularity g = granularity_of_boundary(call.read_u32().value_or(0));
    TextSpan span = text_unit_at(view, at, g);
    // Neighbours are found from the edges of the unit at the offset. If that unit spans 4 to 7,
    // the one before is looked up at 3 and the one after at 7. At the start or end of the text
    // there is no neighbour, and the answer is an empty span at 0 or at count.
    if (member == "GetTextBeforeOffset") {
      span = span.start > 0 ? text_unit_at(view, span.start - 1, g) : TextSpan{0, 0};
    } else if (member == "GetTextAfterOffset") {
      span = span.end < count ? text_unit_at(view, span.end, g) : TextSpan{count, count};
    }
    return text_span_answer(call, view, span);
  }
  if (member == "GetCharacterExtents") {
    if (!args("iu")) return wrong("iu");
    const std::int32_t at = call.read_i32().value_or(-1);
    const std::uint32_t type = call.read_u32().value_or(0);
    std::optional<Rect> box;
    // The range is tested before boxes is indexed; an offset outside the text answers zeros like a
    // character without a box.
    if (at >= 0 && at < count) box = view.boxes[at];
    // A character with no box (off screen in a long field) answers zeros.
    const Rect r = box ? to_coords(o, *box, type) : Rect{};
    return answer(call, [&](Message& m) { write_box(m, r); });
  }
  if (member == "GetRangeExtents") {
    if (!args("iiu")) return wrong("iiu");
    const std::int32_t start = clamp_offset(view, call.read_i32().value_or(0));
    const std::int32_t end = clamp_offset(view, call.read_i32().value_or(0));
    const std::uint32_t type = call.read_u32().value_or(0);
    // Grows into the smallest box around all characters in the range that have one: boxes from 0
    // to 10 and from 10 to 18 across give 0 to 18. It stays empty for an empty or reversed range.
    std::optional<Rect> u;
    for (std::int32_t i = start; i < end; ++i) {
      if (!view.boxes[i]) continue;
      const Rect& b = *view.boxes[i];
      u = u ? Rect{std::min(u->x0, b.x0), std::min(u->y0, b.y0), std::max(u->x1, b.x1),
                   std::max(u->y1, b.y1)}
            : b;
    }
    const Rect r = u ? to_coords(o, *u, type) : Rect{};
    return answer(call, [&](Message& m) { write_box(m, r); });
  }
  if (member == "GetOffsetAtPoint") {
    if (!args("iiu")) return wrong("iiu");
    const double x = call.read_i32().value_or(0);
    const double y = call.read_i32().value_or(0);
    const std::uint32_t type = call.read_u32().value_or(0);
    // The first box that holds the point ends the loop. The -1 stays when the point lies on no
    // character.
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < count && found < 0; ++i) {
      if (!view.boxes[i]) continue;
      const Rect r = to_coords(o, *view.boxes[i], type);
      if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) found = i;
    }
    return answer(call, [&](Message& m) { m.i32(found); });
  }
  // An anchor equal to the caret is a bare caret and counts as no selection. The branches below
  // follow the two optionals only after this has proved true.
  const bool selected = view.anchor && view.caret && *view.anchor != *view.caret;
  if (member == "GetNSelections") {
    if (!args("")) return wrong("");
    return answer(call, [&](Message& m) { m.i32(selected ? 1 : 0); });
  }
  if (member == "GetSelection") {
    if (!args("i")) return wrong("i");
    const std::int32_t index = call.read_i32().value_or(-1);
    if (!selected || index != 0) return std::unexpected(invalid_args("no such selection"));
    // Clients expect the lower offset first, but a selection made backwards has its caret in
    // front: anchor 9 and caret 4 are reported as 4 and 9.
    const std::int32_t a = std::min(*view.anchor, *view.caret);
    const std::int32_t b = std::max(*view.anchor, *view.caret);
    return answer(call, [&](Message& m) { m.i32(a).i32(b); });
  }
  if (member == "SetSelection") {
    if (!args("iii")) return wrong("iii");
    const std::int32_t index = call.read_i32().value_or(-1);
    // An element has at most one selection, so 0 is the only index there is.
    if (index != 0) return std::unexpected(invalid_args("no such selection"));
    const std::int32_t start = clamp_offset(view, call.read_i32().value_or(0));
    const std::int32_t end = clamp_offset(view, call.read_i32().value_or(0));
    // An end before the start is raised to it, so 8 and 3 put a bare caret at 8 instead of
    // failing.
    return select_text(call, o, view, start, std::max(start, end));
  }
  // Becomes the same request as SetSelection, because a TextSelection holds a single range.
  if (member == "AddSelection") {
    if (!args("ii")) return wrong("ii");
    const std::int32_t start = clamp_offset(view, call.read_i32().value_or(0));
    const std::int32_t end = clamp_offset(view, call.read_i32().value_or(0));
    return select_text(call, o, view, start, std::max(start, end));
  }
  if (member == "RemoveSelection") {
    if (!args("i")) return wrong("i");
    const std::int32_t index = call.read_i32().value_or(-1);
    if (!selected || index != 0) return std::unexpected(invalid_args("no such selection"));
    // Anchor and focus both go to the caret, so the selection vanishes and the caret stays in
    // place.
    return select_text(call, o, view, *view.caret, *view.caret);
  }
  if (member == "SetCaretOffset") {
    if (!args("i")) return wrong("i");
    const std::int32_t at = clamp_offset(view, call.read_i32().value_or(0));
    return select_text(call, o, view, at, at);
  }
  // No text attributes are served: the answer is an empty set for one run that covers the whole
  // text, from 0 to count. The two methods differ here only in the extra boolean that
  // GetAttributeRun takes.
  if (member == "GetAttributeRun" || member == "GetAttributes") {
    if (!args(member == "GetAttributes" ? "i" : "ib"))
      return wrong(member == "GetAttributes" ? "i" : "ib");
    return answer(call, [&](Message& m) { m.open('a', "{ss}").close().i32(0).i32(count); });
  }
  if (member == "GetAttributeValue") {
    if (!args("is")) return wrong("is");
    return answer(call, [](Message& m) { m.string(""); });
  }
  if (member == "GetDefaultAttributes" || member == "GetDefaultAttributeSet") {
    if (!args("")) return wrong("");
    return answer(call, [](Message& m) { m.open('a', "{ss}").close(); });
  }
  // The refusal does not depend on the arguments, so they are not looked at.
  if (member == "ScrollSubstringTo" || member == "ScrollSubstringToPoint") {
    return answer(call, [](Message& m) { m.boolean(false); });
  }
  return std::unexpected(unknown_method(call));
}

std::optional<CallAnswer> editable_text_call(Message& call, const Object& o) {
  const std::string_view member = call.member();
  const auto wrong = [&](std::string_view signature) {
    return std::unexpected(invalid_args(fmt::format("{} takes ({})", member, signature)));
  };
  // Passes a request on without replying. An edit made of several requests uses this for the
  // earlier ones and request() for the last, so the call gets exactly one reply.
  const auto send = [&](ActionRequest r) {
    if (o.served->on_action) o.served->on_action(std::move(r));
  };
  if (member == "SetTextContents") {
    if (!body_is(call, "s")) return wrong("s");
    auto text = call.read_string();
    // A failed read is an error here rather than an empty default, which would wipe the field.
    if (!text) return std::unexpected(invalid_args(text.error()));
    return request(call, o, {.action = Action::SetValue, .target = o.id, .data = *text});
  }
  // Both calls select a range and then replace it: an insert puts its text over an empty
  // selection, a delete puts an empty text over its range.
  if (member == "InsertText" || member == "DeleteText") {
    const bool insert = member == "InsertText";
    if (!body_is(call, insert ? "isi" : "ii")) return wrong(insert ? "isi" : "ii");
    const TextView view = text_view(o.served->tree, o.id);
    const std::int32_t start = clamp_offset(view, call.read_i32().value_or(0));
    // Stays at start for an insert, so nothing present is replaced.
    std::int32_t end = start;
    std::string text;
    if (insert) {
      text = call.read_string().value_or("");
      // The length counts code points of the text; a negative one takes all.
      const std::int32_t length = call.read_i32().value_or(-1);
      if (length >= 0) {
        std::size_t at = 0;
        // Walks code points to find the byte where the text is cut. With characters of one, two
        // and one bytes and a length of 2, at ends at 3 and the last byte is dropped. Each step
        // moves on by at least one byte, even if the decoder reports a length of 0.
        for (std::int32_t n = 0; n < length && at < text.size(); ++n)
          at += std::max<std::uint32_t>(base::decode_utf8(text, at).length, 1);
        // A character at the end may be reported longer than the bytes left; without the limit,
        // resize() would pad the text with zero bytes.
        text.resize(std::min(at, text.size()));
      }
    } else {
      end = std::max(start, clamp_offset(view, call.read_i32().value_or(0)));
    }
    const TextSelection selection{text_position_of(o.served->tree, o.id, view, start),
                                  text_position_of(o.served->tree, o.id, view, end)};
    // Has to go out first, because the replacement acts on whatever is selected when it arrives.
    send({.action = Action::SetTextSelection, .target = o.id, .data = selection});
    return request(
        call, o, {.action = Action::ReplaceSelectedText, .target = o.id, .data = std::move(text)});
  }
  // The clipboard requests act on a selection set first, as a player's
  // selection and Ctrl+C would.
  if (member == "CopyText" || member == "CutText") {
    if (!body_is(call, "ii")) return wrong("ii");
    const TextView view = text_view(o.served->tree, o.id);
    const std::int32_t start = clamp_offset(view, call.read_i32().value_or(0));
    const std::int32_t end = std::max(start, clamp_offset(view, call.read_i32().value_or(0)));
    send({.action = Action::SetTextSelection,
          .target = o.id,
          .data = TextSelection{text_position_of(o.served->tree, o.id, view, start),
                                text_position_of(o.served->tree, o.id, view, end)}});
    // CopyText has an empty reply, while CutText and PasteText answer a boolean, so only this one
    // cannot end in request().
    if (member == "CopyText") {
      send({.action = Action::CopyText, .target = o.id, .data = {}});
      return answer(call, [](Message&) {});
    }
    return request(call, o, {.action = Action::CutText, .target = o.id, .data = {}});
  }
  if (member == "PasteText") {
    if (!body_is(call, "i")) return wrong("i");
    const TextView view = text_view(o.served->tree, o.id);
    const std::int32_t at = clamp_offset(view, call.read_i32().value_or(0));
    const TextPosition caret = text_position_of(o.served->tree, o.id, view, at);
    // Anchor and focus are the same position, so the paste goes in at the caret and replaces
    // nothing.
    send({.action = Action::SetTextSelection, .target = o.id, .data = TextSelection{caret, caret}});
    return request(call, o, {.action = Action::PasteText, .target = o.id, .data = {}});
  }
  return std::unexpected(unknown_method(call));
}

// Writes one property as a variant; false when the object has no such
// property.
bool write_property(Message& m, const ServiceState& state, const Object& o, std::string_view iface,
                    std::string_view name) {
  if (iface == kAccessible) {
    // The comma operator writes the variant first and then yields true as the result.
    if (name == "Name") return m.variant_string(name_of(state, o)), true;
    if (name == "Description") {
      return m.variant_string(o.root ? "" : o.node->description.value_or("")), true;
    }
    if (name == "Parent") {
      const ObjectRef p = parent_ref(state, o);
      // A variant that holds a struct has to be opened by hand around the reference.
      m.open('v', "(so)");
      write_ref(m, p.bus, p.path);
      m.close();
      return true;
    }
    if (name == "ChildCount") {
      return m.variant_i32(static_cast<std::int32_t>(children_refs(state, o).size())), true;
    }
    if (name == "Locale") return m.variant_string("en_US.UTF-8"), true;
    if (name == "AccessibleId") {
      return m.variant_string(o.root ? "" : o.node->author_id.value_or("")), true;
    }
    if (name == "HelpText") return m.variant_string(""), true;
    return false;
  }
  if (iface == kApplication && o.root) {
    if (name == "ToolkitName") return m.variant_string("Tarn"), true;
    if (name == "Version") return m.variant_string("0.0.1"), true;
    if (name == "AtspiVersion") return m.variant_string("2.1"), true;
    if (name == "Id") return m.variant_i32(state.app_id), true;
    return false;
  }
  // Without a numeric value this branch is skipped and the result is false, so the dereference
  // below is covered. Limits and a step the toolkit did not give read as 0.
  if (iface == kValue && !o.root && o.node->numeric_value) {
    const Node& n = *o.node;
    if (name == "CurrentValue") return m.variant_f64(*n.numeric_value), true;
    if (name == "MinimumValue") return m.variant_f64(n.min_numeric_value.value_or(0)), true;
    if (name == "MaximumValue") return m.variant_f64(n.max_numeric_value.value_or(0)), true;
    if (name == "MinimumIncrement") return m.variant_f64(n.numeric_value_step.value_or(0)), true;
    if (name == "Text") return m.variant_string(n.value.value_or("")), true;
    return false;
  }
  if (iface == kText && !o.root && has_text(o.served->tree, *o.node)) {
    const TextView view = text_view(o.served->tree, o.id);
    if (name == "CharacterCount") return m.variant_i32(view.count()), true;
    // An element that has text but no caret reports 0, since the property always needs a number.
    if (name == "CaretOffset") return m.variant_i32(view.caret.value_or(0)), true;
    return false;
  }
  if (iface == kActionIface && !o.root) {
    if (name == "NActions") {
      return m.variant_i32(static_cast<std::int32_t>(served_actions(*o.node).size())), true;
    }
    return false;
  }
  return false;
}

// These lists have to match the names that write_property() knows. Get refuses a name missing
// here, and GetAll would answer an empty string for one that write_property() does not write.
constexpr std::string_view kAccessibleProps[] = {"Name",   "Description",  "Parent",  "ChildCount",
                                                 "Locale", "AccessibleId", "HelpText"};
constexpr std::string_view kApplicationProps[] = {"ToolkitName", "Version", "AtspiVersion", "Id"};
constexpr std::string_view kValueProps[] = {"CurrentValue", "MinimumValue", "MaximumValue",
                                            "MinimumIncrement", "Text"};
constexpr std::string_view kActionProps[] = {"NActions"};
constexpr std::string_view kTextProps[] = {"CharacterCount", "CaretOffset"};

// The spans view static arrays and so stay valid. An unknown interface gets an empty list, which
// makes GetAll answer an empty dictionary and Get an error.
std::span<const std::string_view> property_names(std::string_view iface) {
  if (iface == kAccessible) return kAccessibleProps;
  if (iface == kApplication) return kApplicationProps;
  if (iface == kValue) return kValueProps;
  if (iface == kActionIface) return kActionProps;
  if (iface == kText) return kTextProps;
  return {};
}

// Only the root's Id and a node's CurrentValue can be set; every other name ends in
// PropertyReadOnly. The variant is entered with the one type each of them takes, so an integer
// sent for CurrentValue is refused and not converted.
std::optional<CallAnswer> set_property(ServiceState& state, Message& call, const Object& o,
                                       std::string_view iface, std::string_view name) {
  if (iface == kApplication && o.root && name == "Id") {
    if (!call.enter('v', "i").value_or(false))
      return std::unexpected(invalid_args("Id is an int32"));
    // Kept in the state so that a later Get returns what was set.
    state.app_id = call.read_i32().value_or(0);
    return answer(call, [](Message&) {});
  }
  if (iface == kValue && !o.root && name == "CurrentValue" && o.node->numeric_value) {
    if (!call.enter('v', "d").value_or(false)) {
      return std::unexpected(invalid_args("CurrentValue is a double"));
    }
    auto value = call.read_f64();
    if (!value) return std::unexpected(invalid_args(value.error()));
    // The copy keeps its value: the toolkit's next update tells what came of it.
    if (o.node->actions.has(Action::SetValue) && o.served->on_action) {
      o.served->on_action({.action = Action::SetValue, .target = o.id, .data = *value});
    }
    return answer(call, [](Message&) {});
  }
  return std::unexpected(CallError{"org.freedesktop.DBus.Error.PropertyReadOnly",
                                   fmt::format("{}.{} cannot be set", iface, name)});
}

std::optional<CallAnswer> properties_call(ServiceState& state, Message& call, const Object& o) {
  const std::string_view member = call.member();
  if (member == "GetAll") {
    if (!body_is(call, "s")) return std::unexpected(invalid_args("GetAll takes (s)"));
    const std::string iface = call.read_string().value_or("");
    return answer(call, [&](Message& m) {
      m.open('a', "{sv}");
      for (std::string_view name : property_names(iface)) {
        m.open('e', "sv").string(name);
        // The key is written by now and its entry must have a value. A property the object lacks,
        // such as CurrentValue on a node without a number, is therefore filled with an empty
        // string.
        if (!write_property(m, state, o, iface, name)) m.variant_string("");
        m.close();
      }
      m.close();
    });
  }
  if (member == "Get" || member == "Set") {
    if (!body_is(call, member == "Get" ? "ss" : "ssv")) {
      return std::unexpected(invalid_args(fmt::format("{} takes wrong arguments", member)));
    }
    const std::string iface = call.read_string().value_or("");
    const std::string name = call.read_string().value_or("");
    // The variant is still unread in the call at this point; set_property() enters it with the
    // type its property needs.
    if (member == "Set") return set_property(state, call, o, iface, name);
    const auto names = property_names(iface);
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      return std::unexpected(invalid_args(fmt::format("no property {}.{}", iface, name)));
    }
    // Built by hand instead of through answer(), because write_property() can still refuse a
    // listed name when this object does not have it, and the reply must then give way to an error.
    auto reply = reply_to(call);
    if (!reply)
      return std::unexpected(CallError{"org.freedesktop.DBus.Error.Failed", reply.error()});
    if (!write_property(*reply, state, o, iface, name)) {
      return std::unexpected(invalid_args(fmt::format("no property {}.{}", iface, name)));
    }
    return std::move(*reply);
  }
  return std::unexpected(unknown_method(call));
}

std::optional<CallAnswer> cache_call(ServiceState& state, Message& call) {
  if (call.member() != "GetItems") return std::unexpected(unknown_method(call));
  if (!body_is(call, "")) return std::unexpected(invalid_args("GetItems takes no arguments"));
  return answer(call, [&](Message& m) {
    m.open('a', "((so)(so)(so)iiassusau)");
    for (auto& [window, served] : state.windows) {
      for (const auto& [id, node] : served.tree.nodes()) {
        // Left out because resolve() refuses such nodes; a client would hold references that
        // answer nothing.
        if (is_folded(node)) continue;
        write_cache_item(
            m, state,
            Object{.root = false, .window = window, .id = id, .served = &served, .node = &node});
      }
    }
    m.close();
  });
}

}  // namespace

// The inverse of parse_target(): window 3 and node 42 give the prefix followed by "/3/42". A
// change to either has to be made in both.
std::string node_path(std::uint32_t window, std::uint64_t node) {
  return fmt::format("{}/{}/{}", kAccessiblePrefix, window, node);
}

// Each action in served_actions() needs a name here, because clients are shown it and may choose
// an action by it.
std::string_view action_name(Action action) {
  switch (action) {
    case Action::Click:
      return "click";
    case Action::Focus:
      return "focus";
    case Action::Collapse:
      return "collapse";
    case Action::Expand:
      return "expand";
    case Action::Decrement:
      return "decrement";
    case Action::Increment:
      return "increment";
    case Action::ShowContextMenu:
      return "showContextMenu";
    case Action::ScrollIntoView:
      return "scrollIntoView";
    default:
      return "";
  }
}

// The order of kServed fixes the index that clients pass to DoAction, whatever else the node
// offers: one with Focus and Expand has Focus at 0 and Expand at 1. ScrollIntoView is left out and
// is reached through Component's ScrollTo.
std::vector<Action> served_actions(const Node& node) {
  static constexpr Action kServed[] = {Action::Click,          Action::Focus,     Action::Collapse,
                                       Action::Expand,         Action::Decrement, Action::Increment,
                                       Action::ShowContextMenu};
  std::vector<Action> actions;
  for (Action a : kServed) {
    if (node.actions.has(a)) actions.push_back(a);
  }
  return actions;
}

// The order of the tests matters. Properties and Accessible serve the root and nodes alike,
// Application the root only, and what follows needs a node.
std::optional<CallAnswer> answer_call(ServiceState& state, Message& call) {
  const std::string_view path = call.path();
  auto target = parse_target(path);
  // Handled first, because resolve() gives nothing for the cache's path and the call would end as
  // an unknown object.
  if (target && target->kind == Target::Kind::Cache) {
    if (call.interface() != kCache) return std::unexpected(unknown_method(call));
    return cache_call(state, call);
  }
  auto object = resolve(state, path);
  if (!object) return std::unexpected(unknown_object(path));
  const std::string_view iface = call.interface();
  if (iface == kProperties) return properties_call(state, call, *object);
  if (iface == kAccessible) return accessible_call(state, call, *object);
  if (iface == kApplication && object->root) {
    if (call.member() == "GetLocale")
      return answer(call, [](Message& m) { m.string("en_US.UTF-8"); });
    return std::unexpected(unknown_method(call));
  }
  // The handlers below follow the object's node and served pointers without a test, and both are
  // null for the root.
  if (object->root) return std::unexpected(unknown_method(call));
  if (iface == kComponent) return component_call(state, call, *object);
  if (iface == kActionIface) return action_call(call, *object);
  // A node without text falls through to the UnknownMethod answer at the end, in line with the
  // interfaces it lists.
  if (iface == kText && has_text(object->served->tree, *object->node)) {
    return text_call(call, *object);
  }
  if (iface == kEditableText && editable(*object->node)) {
    return editable_text_call(call, *object);
  }
  return std::unexpected(unknown_method(call));
}

namespace {

constexpr std::string_view kObjectEvents = "org.a11y.atspi.Event.Object";

// Sends one event signal, siiva{sv}; `data` writes the variant's value.
template <typename Data>
void send_event(os::bus::Connection& bus, const std::string& path, std::string_view iface,
                std::string_view member, std::string_view detail, std::int32_t d1, std::int32_t d2,
                const char* data_signature, Data data) {
  auto signal = bus.new_signal(path, std::string(iface), std::string(member));
  // An event is only a notice, so one that cannot be created is dropped; clients still get the
  // present state when they ask.
  if (!signal) return;
  // The body is fixed as the detail, two integers, a variant and a dictionary, in this order. The
  // dictionary is sent empty.
  signal->string(detail).i32(d1).i32(d2).open('v', data_signature);
  // Must write exactly one value of the type data_signature names, because the variant opened
  // above is closed right after it.
  data(*signal);
  signal->close().open('a', "{sv}").close();
  (void)bus.send(*signal);
}

// For events that say everything in the detail and first number; the variant cannot be left out,
// so it carries a 0.
void send_plain(os::bus::Connection& bus, const std::string& path, std::string_view iface,
                std::string_view member, std::string_view detail, std::int32_t d1) {
  send_event(bus, path, iface, member, detail, d1, 0, "i", [](Message& m) { m.i32(0); });
}

}  // namespace

// Events are sent in the order given and resolved against the tree as it is now, which for an
// update is the tree after the change. A node that is gone or folded then has no object, and the
// kinds that need its data are skipped.
void emit_events(os::bus::Connection& bus, const ServiceState& state, std::uint32_t window,
                 const std::vector<TreeEvent>& events) {
  auto served = state.windows.find(window);
  if (served == state.windows.end()) return;
  for (const TreeEvent& e : events) {
    const std::string path = node_path(window, e.node);
    auto object = resolve(state, path);
    switch (e.kind) {
      case EventKind::Added: {
        if (!object) break;
        auto signal = bus.new_signal(std::string(kCachePath), std::string(kCache), "AddAccessible");
        if (!signal) break;
        write_cache_item(*signal, state, *object);
        (void)bus.send(*signal);
        break;
      }
      case EventKind::Removed: {
        // Needs only the path, so it can be sent for a node that the tree no longer holds.
        auto signal =
            bus.new_signal(std::string(kCachePath), std::string(kCache), "RemoveAccessible");
        if (!signal) break;
        write_ref(*signal, state.bus_name, path);
        (void)bus.send(*signal);
        break;
      }
      case EventKind::ChildAdded:
      case EventKind::ChildRemoved: {
        // The child's path is put together without resolving it, since a removed child can no
        // longer be looked up.
        const std::string child = node_path(window, e.child);
        send_event(bus, path, kObjectEvents, "ChildrenChanged",
                   e.kind == EventKind::ChildAdded ? "add" : "remove", e.index, 0, "(so)",
                   [&](Message& m) { write_ref(m, state.bus_name, child); });
        break;
      }
      case EventKind::NameChanged:
        if (!object) break;
        send_event(bus, path, kObjectEvents, "PropertyChange", "accessible-name", 0, 0, "s",
                   [&](Message& m) { m.string(name_of(state, *object)); });
        break;
      case EventKind::DescriptionChanged:
        if (!object) break;
        send_event(bus, path, kObjectEvents, "PropertyChange", "accessible-description", 0, 0, "s",
                   [&](Message& m) { m.string(object->node->description.value_or("")); });
        break;
      case EventKind::ValueChanged:
        if (!object) break;
        send_event(bus, path, kObjectEvents, "PropertyChange", "accessible-value", 0, 0, "d",
                   [&](Message& m) { m.f64(object->node->numeric_value.value_or(0)); });
        break;
      case EventKind::BoundsChanged: {
        if (!object) break;
        // Type 0 asks for screen coordinates, so the window's origin is included.
        const Rect r = extents(*object, 0).value_or(Rect{});
        send_event(bus, path, kObjectEvents, "BoundsChanged", "", 0, 0, "(iiii)", [&](Message& m) {
          m.open('r', "iiii")
              .i32(to_i32(r.x0))
              .i32(to_i32(r.y0))
              .i32(to_i32(r.x1 - r.x0))
              .i32(to_i32(r.y1 - r.y0))
              .close();
        });
        break;
      }
      case EventKind::StateChanged:
        // The state's name is the detail, and the first number tells whether it is now on (1) or
        // off (0).
        send_plain(bus, path, kObjectEvents, "StateChanged", state_name(e.state), e.on ? 1 : 0);
        break;
      case EventKind::Focused:
        send_plain(bus, path, "org.a11y.atspi.Event.Focus", "Focus", "", 0);
        break;
      case EventKind::TextInserted:
      case EventKind::TextDeleted:
        // The first number is where the change begins, the second its length, and the variant
        // holds the text. Deleted text has to come with the event, as the tree has it no more.
        send_event(bus, path, kObjectEvents, "TextChanged",
                   e.kind == EventKind::TextInserted ? "insert" : "delete", e.index, e.length, "s",
                   [&](Message& m) { m.string(e.text); });
        break;
      case EventKind::TextCaretMoved:
        send_plain(bus, path, kObjectEvents, "TextCaretMoved", "", e.index);
        break;
      case EventKind::TextSelectionChanged:
        send_plain(bus, path, kObjectEvents, "TextSelectionChanged", "", 0);
        break;
    }
  }
}

void emit_window_activation(os::bus::Connection& bus, const ServiceState& state,
                            std::uint32_t window, bool active) {
  auto served = state.windows.find(window);
  // A window whose tree has not arrived, or was cleared, has no node to send from, so nothing is
  // announced.
  if (served == state.windows.end() || !served->second.tree.find(kWindowId)) return;
  const std::string path = node_path(window, kWindowId);
  const Node& node = *served->second.tree.find(kWindowId);
  const std::string title = node.label.value_or("");
  // An activation is told twice, as a state change of the window node and as a window event with
  // the title, so clients that listen for either one notice it.
  send_plain(bus, path, kObjectEvents, "StateChanged", "active", active ? 1 : 0);
  send_event(bus, path, "org.a11y.atspi.Event.Window", active ? "Activate" : "Deactivate", "", 0, 0,
             "s", [&](Message& m) { m.string(title); });
  const std::uint64_t focus = served->second.tree.focus();
  // Activation also announces the focused node again, because its focus did not move inside the
  // tree and no tree event would tell of it. When the focus is the window node itself, the signals
  // above are enough.
  if (active && focus != kWindowId) {
    const std::string focus_path = node_path(window, focus);
    send_plain(bus, focus_path, kObjectEvents, "StateChanged", "focused", 1);
    send_plain(bus, focus_path, "org.a11y.atspi.Event.Focus", "Focus", "", 0);
  }
}

}  // namespace atspi
