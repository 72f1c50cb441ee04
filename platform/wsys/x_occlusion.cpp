#include "platform/wsys/x_occlusion.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace wsys {

namespace {

ScreenRect rect_intersection(ScreenRect a, ScreenRect b) {
  const std::int64_t left = std::max(a.x, b.x);
  const std::int64_t top = std::max(a.y, b.y);
  const std::int64_t right = std::min(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
  const std::int64_t bottom = std::min(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
          static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

bool empty_rect(ScreenRect r) {
  return r.width <= 0 || r.height <= 0;
}

// The rectangle cut to what the region's arithmetic holds: edges within
// 2^30 of the origin. Other programs' windows may claim anything.
ScreenRect representable(ScreenRect r) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 30;
  const std::int64_t left = std::clamp<std::int64_t>(r.x, -kLimit, kLimit);
  const std::int64_t top = std::clamp<std::int64_t>(r.y, -kLimit, kLimit);
  const std::int64_t right = std::clamp<std::int64_t>(std::int64_t{r.x} + r.width, -kLimit, kLimit);
  const std::int64_t bottom =
      std::clamp<std::int64_t>(std::int64_t{r.y} + r.height, -kLimit, kLimit);
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
          static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

}  // namespace

void ScreenRegion::add(ScreenRect rect) {
  rect = representable(rect);
  if (empty_rect(rect)) return;
  // What is already there is taken out of the new rectangle first, so the
  // pieces stay disjoint.
  ScreenRegion piece;
  piece.rects_.push_back(rect);
  for (const ScreenRect& held : rects_)
    piece.subtract(held);
  rects_.insert(rects_.end(), piece.rects_.begin(), piece.rects_.end());
}

void ScreenRegion::subtract(ScreenRect cut) {
  cut = representable(cut);
  if (empty_rect(cut)) return;
  std::vector<ScreenRect> left;
  left.reserve(rects_.size());
  for (const ScreenRect& r : rects_) {
    const ScreenRect common = rect_intersection(r, cut);
    if (empty_rect(common)) {
      left.push_back(r);
      continue;
    }
    // Up to four pieces: the bands above and below the cut, and the parts
    // beside it between them.
    const std::int32_t r_bottom = r.y + r.height;
    const std::int32_t c_bottom = common.y + common.height;
    if (common.y > r.y) left.push_back({r.x, r.y, r.width, common.y - r.y});
    if (r_bottom > c_bottom) left.push_back({r.x, c_bottom, r.width, r_bottom - c_bottom});
    if (common.x > r.x) left.push_back({r.x, common.y, common.x - r.x, common.height});
    const std::int32_t r_right = r.x + r.width;
    const std::int32_t c_right = common.x + common.width;
    if (r_right > c_right) left.push_back({c_right, common.y, r_right - c_right, common.height});
  }
  rects_ = std::move(left);
}

bool ScreenRegion::touches(ScreenRect rect) const {
  rect = representable(rect);
  return std::ranges::any_of(
      rects_, [&](const ScreenRect& r) { return !empty_rect(rect_intersection(r, rect)); });
}

std::vector<std::uint32_t> property_items(const XPropertyValue& value, std::uint32_t type) {
  std::vector<std::uint32_t> items;
  if (value.format != 32 || value.type != type) return items;
  items.resize(value.bytes.size() / 4);
  if (!items.empty()) std::memcpy(items.data(), value.bytes.data(), items.size() * 4);
  return items;
}

std::optional<std::uint32_t> property_cardinal(const XPropertyValue& value) {
  const std::vector<std::uint32_t> items = property_items(value, kCardinalType);
  if (items.empty()) return std::nullopt;
  return items.front();
}

bool wm_state_iconic(const XPropertyValue& value, const OcclusionAtoms& atoms) {
  constexpr std::uint32_t kIconicState = 3;
  const std::vector<std::uint32_t> items = property_items(value, atoms.wm_state);
  return !items.empty() && items.front() == kIconicState;
}

NetWmState net_wm_state(const XPropertyValue& value, const OcclusionAtoms& atoms) {
  NetWmState state;
  bool vertical = false;
  bool horizontal = false;
  for (const std::uint32_t atom : property_items(value, kAtomType)) {
    state.hidden = state.hidden || atom == atoms.state_hidden;
    vertical = vertical || atom == atoms.state_maximized_vert;
    horizontal = horizontal || atom == atoms.state_maximized_horz;
  }
  state.maximised = vertical && horizontal;
  return state;
}

// The first type the window lists decides, as the list goes from the
// most specific to the most general.
StackRole window_type_role(const XPropertyValue& value, const OcclusionAtoms& atoms) {
  const std::vector<std::uint32_t> types = property_items(value, kAtomType);
  if (types.empty() || types.front() == 0) return StackRole::Normal;
  if (types.front() == atoms.type_dock) return StackRole::Dock;
  if (std::ranges::find(atoms.passing_types, types.front()) != atoms.passing_types.end())
    return StackRole::Passing;
  return StackRole::Normal;
}

bool covers_below(const StackedWindow& w) {
  if (!w.viewable || w.input_only || w.elsewhere) return false;
  // A dock covers like the taskbar, even when it does not redirect.
  if (w.role == StackRole::Passing) return false;
  if (w.override_redirect && w.role != StackRole::Dock) return false;
  if (w.argb || w.opacity != kOpaque) return false;
  if (w.shape_rectangles > 1) return false;
  return w.bounds && !empty_rect(*w.bounds);
}

std::optional<ScreenRect> covering_rect(const StackedWindow& w,
                                        std::span<const ScreenRect> monitors) {
  if (!covers_below(w)) return std::nullopt;
  ScreenRect rect = *w.bounds;
  if (!w.maximised) return rect;
  const std::int64_t cx = std::int64_t{rect.x} + rect.width / 2;
  const std::int64_t cy = std::int64_t{rect.y} + rect.height / 2;
  for (const ScreenRect& m : monitors) {
    if (cx >= m.x && cx < std::int64_t{m.x} + m.width && cy >= m.y &&
        cy < std::int64_t{m.y} + m.height) {
      rect = rect_intersection(rect, m);
      break;
    }
  }
  if (empty_rect(rect)) return std::nullopt;
  return rect;
}

bool window_covered(std::span<const ScreenRect> monitors, std::span<const StackedWindow> stack,
                    std::uint32_t frame, std::optional<ScreenRect> frame_bounds) {
  ScreenRegion visible;
  for (const ScreenRect& m : monitors)
    visible.add(m);
  for (const StackedWindow& w : stack) {
    if (w.frame == frame) return frame_bounds && !visible.touches(*frame_bounds);
    if (const std::optional<ScreenRect> rect = covering_rect(w, monitors)) visible.subtract(*rect);
  }
  return false;
}

// ---------------------------------------------------------------------------

namespace {

template <class T>
struct FreeReply {
  void operator()(T* reply) const { std::free(reply); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeReply<T>>;

// A reply, or none for an error (a window gone meanwhile) or a broken
// connection; the error is freed.
template <class T, class Cookie, class Read>
XcbReply<T> take_reply(xcb_connection_t* c, Cookie cookie, Read read) {
  xcb_generic_error_t* error = nullptr;
  XcbReply<T> reply(read(c, cookie, &error));
  std::free(error);
  return reply;
}

using PropertyReply = XcbReply<xcb_get_property_reply_t>;

XPropertyValue value_of(const PropertyReply& reply) {
  if (!reply) return {};
  const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get());
  return {reply->type, reply->format,
          std::span<const std::uint8_t>(data, static_cast<std::size_t>(std::max(length, 0)))};
}

// Enough items for every property the walk reads.
constexpr std::uint32_t kPropertyLongs = 64;

xcb_get_property_cookie_t ask_property(xcb_connection_t* c, xcb_window_t window,
                                       std::uint32_t atom) {
  return xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, kPropertyLongs);
}

PropertyReply property_reply(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  return take_reply<xcb_get_property_reply_t>(c, cookie, xcb_get_property_reply);
}

std::vector<xcb_window_t> children_of(const XcbReply<xcb_query_tree_reply_t>& tree) {
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  return {children, children + xcb_query_tree_children_length(tree.get())};
}

}  // namespace

struct XOcclusion::Server {
  Display* display = nullptr;
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  OcclusionAtoms atoms;
  std::optional<int> saver_event;
  // Known from the saver's notify after the first query.
  bool saver_on = false;
  bool shape = false;

  // The window's ancestor that is a child of the root, from the window's
  // parent: the window itself without a window manager, the manager's
  // frame under a reparenting one.
  std::optional<xcb_window_t> frame_of(xcb_window_t window, xcb_window_t parent) const;
  // The window holding WM_STATE under each list of candidates, a level at
  // a time for all lists together; none where there is none.
  std::vector<std::optional<xcb_window_t>> clients_among(
      std::vector<std::vector<xcb_window_t>> level) const;
  std::vector<StackedWindow> stack_above(std::span<const xcb_window_t> above,
                                         std::optional<std::uint32_t> current) const;
  bool covered(xcb_window_t frame, std::span<const xcb_window_t> children,
               std::optional<std::uint32_t> current, std::span<const ScreenRect> monitors) const;
};

XOcclusion::XOcclusion(_XDisplay* display) : server_(std::make_unique<Server>()) {
  Server& s = *server_;
  s.display = display;
  s.c = XGetXCBConnection(display);
  s.root = static_cast<xcb_window_t>(DefaultRootWindow(display));
  constexpr std::array<std::string_view, 17> kNames{
      "WM_STATE",
      "_NET_WM_STATE",
      "_NET_WM_DESKTOP",
      "_NET_CURRENT_DESKTOP",
      "_NET_WM_WINDOW_TYPE",
      "_NET_WM_WINDOW_OPACITY",
      "_NET_WM_STATE_HIDDEN",
      "_NET_WM_STATE_MAXIMIZED_VERT",
      "_NET_WM_STATE_MAXIMIZED_HORZ",
      "_NET_WM_WINDOW_TYPE_DOCK",
      "_NET_WM_WINDOW_TYPE_MENU",
      "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
      "_NET_WM_WINDOW_TYPE_POPUP_MENU",
      "_NET_WM_WINDOW_TYPE_TOOLTIP",
      "_NET_WM_WINDOW_TYPE_NOTIFICATION",
      "_NET_WM_WINDOW_TYPE_COMBO",
      "_NET_WM_WINDOW_TYPE_DND",
  };
  std::array<xcb_intern_atom_cookie_t, kNames.size()> cookies{};
  for (std::size_t i = 0; i < kNames.size(); ++i)
    cookies[i] =
        xcb_intern_atom(s.c, 0, static_cast<std::uint16_t>(kNames[i].size()), kNames[i].data());
  std::array<std::uint32_t, kNames.size()> atoms{};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const auto reply = take_reply<xcb_intern_atom_reply_t>(s.c, cookies[i], xcb_intern_atom_reply);
    atoms[i] = reply ? reply->atom : 0;
  }
  OcclusionAtoms& a = s.atoms;
  a.wm_state = atoms[0];
  a.net_wm_state = atoms[1];
  a.net_wm_desktop = atoms[2];
  a.net_current_desktop = atoms[3];
  a.net_wm_window_type = atoms[4];
  a.net_wm_window_opacity = atoms[5];
  a.state_hidden = atoms[6];
  a.state_maximized_vert = atoms[7];
  a.state_maximized_horz = atoms[8];
  a.type_dock = atoms[9];
  std::copy(atoms.begin() + 10, atoms.end(), a.passing_types.begin());

  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(s.c, &xcb_shape_id);
  s.shape = shape != nullptr && shape->present != 0;
  int event_base = 0;
  int error_base = 0;
  if (XScreenSaverQueryExtension(display, &event_base, &error_base) != 0) {
    s.saver_event = event_base + ScreenSaverNotify;
    XScreenSaverSelectInput(display, s.root, ScreenSaverNotifyMask);
    // A failed query counts as the saver being off.
    XScreenSaverInfo info{};
    s.saver_on = XScreenSaverQueryInfo(display, s.root, &info) != 0 && info.state == ScreenSaverOn;
  }
  // Other programs' top-level windows are the root's children; what was
  // selected on the root before stays selected.
  XWindowAttributes root{};
  const long mask = XGetWindowAttributes(display, s.root, &root) != 0 ? root.your_event_mask : 0;
  XSelectInput(display, s.root, mask | SubstructureNotifyMask | PropertyChangeMask);
}

XOcclusion::~XOcclusion() = default;

void XOcclusion::read_x_event(const XEvent& event, LoopHandler&) {
  const Server& s = *server_;
  switch (event.type) {
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
    case DestroyNotify:
    case ReparentNotify:
    case CirculateNotify:
    case VisibilityNotify:
      stale_ = true;
      break;
    case PropertyNotify: {
      const auto atom = static_cast<std::uint32_t>(event.xproperty.atom);
      stale_ = stale_ || atom == s.atoms.net_wm_state || atom == s.atoms.net_wm_desktop ||
               atom == s.atoms.wm_state ||
               (event.xproperty.window == s.root && atom == s.atoms.net_current_desktop);
      break;
    }
    default:
      if (s.saver_event && event.type == *s.saver_event) {
        const auto& notify = reinterpret_cast<const XScreenSaverNotifyEvent&>(event);
        server_->saver_on = notify.state == ScreenSaverOn || notify.state == ScreenSaverCycle;
        stale_ = true;
      }
      break;
  }
}

std::optional<xcb_window_t> XOcclusion::Server::frame_of(xcb_window_t window,
                                                         xcb_window_t parent) const {
  // Window managers nest a client a few levels deep at most.
  for (int depth = 0; depth < 8; ++depth) {
    if (parent == 0) return std::nullopt;
    if (parent == root) return window;
    window = parent;
    const auto tree =
        take_reply<xcb_query_tree_reply_t>(c, xcb_query_tree(c, window), xcb_query_tree_reply);
    if (!tree) return std::nullopt;
    parent = tree->parent;
  }
  return std::nullopt;
}

std::vector<std::optional<xcb_window_t>> XOcclusion::Server::clients_among(
    std::vector<std::vector<xcb_window_t>> level) const {
  std::vector<std::optional<xcb_window_t>> clients(level.size());
  for (int depth = 0; depth < 3; ++depth) {
    std::vector<std::vector<xcb_get_property_cookie_t>> states(level.size());
    for (std::size_t i = 0; i < level.size(); ++i)
      for (const xcb_window_t w : level[i])
        states[i].push_back(xcb_get_property(c, 0, w, atoms.wm_state, XCB_ATOM_ANY, 0, 0));
    bool open = false;
    for (std::size_t i = 0; i < level.size(); ++i) {
      for (std::size_t k = 0; k < level[i].size(); ++k) {
        const PropertyReply state = property_reply(c, states[i][k]);
        if (!clients[i] && state && state->type != XCB_ATOM_NONE) clients[i] = level[i][k];
      }
      if (clients[i]) level[i].clear();
      open = open || !level[i].empty();
    }
    if (!open || depth == 2) break;
    std::vector<std::vector<xcb_query_tree_cookie_t>> trees(level.size());
    for (std::size_t i = 0; i < level.size(); ++i)
      for (const xcb_window_t w : level[i])
        trees[i].push_back(xcb_query_tree(c, w));
    for (std::size_t i = 0; i < level.size(); ++i) {
      std::vector<xcb_window_t> next;
      for (const xcb_query_tree_cookie_t cookie : trees[i]) {
        const std::vector<xcb_window_t> children =
            children_of(take_reply<xcb_query_tree_reply_t>(c, cookie, xcb_query_tree_reply));
        next.insert(next.end(), children.begin(), children.end());
      }
      level[i] = std::move(next);
    }
  }
  return clients;
}

namespace {

// The properties the walk reads of a client.
struct ClientCookies {
  xcb_get_property_cookie_t type, opacity, desktop, state;
};

ClientCookies ask_client(xcb_connection_t* c, xcb_window_t client, const OcclusionAtoms& atoms) {
  return {ask_property(c, client, atoms.net_wm_window_type),
          ask_property(c, client, atoms.net_wm_window_opacity),
          ask_property(c, client, atoms.net_wm_desktop),
          ask_property(c, client, atoms.net_wm_state)};
}

void read_client(xcb_connection_t* c, const ClientCookies& cookies, const OcclusionAtoms& atoms,
                 std::optional<std::uint32_t> current, StackedWindow& w) {
  const PropertyReply type = property_reply(c, cookies.type);
  const PropertyReply opacity = property_reply(c, cookies.opacity);
  const PropertyReply desktop = property_reply(c, cookies.desktop);
  const PropertyReply state = property_reply(c, cookies.state);
  w.role = window_type_role(value_of(type), atoms);
  w.opacity = property_cardinal(value_of(opacity)).value_or(kOpaque);
  const NetWmState wm = net_wm_state(value_of(state), atoms);
  const std::optional<std::uint32_t> on = property_cardinal(value_of(desktop));
  w.elsewhere = wm.hidden || (on && current && *on != kAllDesktops && *on != *current);
  w.maximised = wm.maximised;
}

std::optional<ScreenRect> bounds_of(const XcbReply<xcb_get_geometry_reply_t>& geometry) {
  if (!geometry) return std::nullopt;
  return ScreenRect{geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                    geometry->height + 2 * geometry->border_width};
}

}  // namespace

// Everything of every window above is asked in one go, its properties as
// if it were the client; only the frames of a reparenting manager need
// their client found and asked after.
std::vector<StackedWindow> XOcclusion::Server::stack_above(
    std::span<const xcb_window_t> above, std::optional<std::uint32_t> current) const {
  struct Asked {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    std::optional<xcb_shape_get_rectangles_cookie_t> shape;
    xcb_get_property_cookie_t wm_state;
    xcb_query_tree_cookie_t tree;
    ClientCookies own;
  };
  std::vector<Asked> asked;
  asked.reserve(above.size());
  for (const xcb_window_t w : above) {
    Asked a{xcb_get_window_attributes(c, w),
            xcb_get_geometry(c, w),
            std::nullopt,
            xcb_get_property(c, 0, w, atoms.wm_state, XCB_ATOM_ANY, 0, 0),
            xcb_query_tree(c, w),
            ask_client(c, w, atoms)};
    if (shape) a.shape = xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_BOUNDING);
    asked.push_back(a);
  }
  std::vector<StackedWindow> stack(above.size());
  std::vector<std::size_t> framed;
  std::vector<std::vector<xcb_window_t>> inside;
  for (std::size_t i = 0; i < above.size(); ++i) {
    StackedWindow& w = stack[i];
    w.frame = above[i];
    const auto attributes = take_reply<xcb_get_window_attributes_reply_t>(
        c, asked[i].attributes, xcb_get_window_attributes_reply);
    const auto geometry =
        take_reply<xcb_get_geometry_reply_t>(c, asked[i].geometry, xcb_get_geometry_reply);
    if (asked[i].shape) {
      const auto rects = take_reply<xcb_shape_get_rectangles_reply_t>(
          c, *asked[i].shape, xcb_shape_get_rectangles_reply);
      if (rects) w.shape_rectangles = rects->rectangles_len;
    }
    if (attributes) {
      w.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      w.input_only = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
      w.override_redirect = attributes->override_redirect != 0;
    }
    w.argb = geometry && geometry->depth == 32;
    w.bounds = bounds_of(geometry);
    const PropertyReply wm_state = property_reply(c, asked[i].wm_state);
    std::vector<xcb_window_t> children =
        children_of(take_reply<xcb_query_tree_reply_t>(c, asked[i].tree, xcb_query_tree_reply));
    // Read in every case, so that no reply is left waiting.
    read_client(c, asked[i].own, atoms, current, w);
    if ((!wm_state || wm_state->type == XCB_ATOM_NONE) && !children.empty()) {
      framed.push_back(i);
      inside.push_back(std::move(children));
    }
  }
  if (framed.empty()) return stack;
  const std::vector<std::optional<xcb_window_t>> clients = clients_among(std::move(inside));
  std::vector<std::optional<ClientCookies>> cookies(framed.size());
  for (std::size_t k = 0; k < framed.size(); ++k)
    if (clients[k]) cookies[k] = ask_client(c, *clients[k], atoms);
  for (std::size_t k = 0; k < framed.size(); ++k)
    if (cookies[k]) read_client(c, *cookies[k], atoms, current, stack[framed[k]]);
  return stack;
}

bool XOcclusion::Server::covered(xcb_window_t frame, std::span<const xcb_window_t> children,
                                 std::optional<std::uint32_t> current,
                                 std::span<const ScreenRect> monitors) const {
  const auto at = std::ranges::find(children, frame);
  if (at == children.end()) return false;
  // The server lists the bottom first: the walk goes from the top down.
  std::vector<xcb_window_t> above(children.rbegin(), std::make_reverse_iterator(at + 1));
  const auto own_cookie = xcb_get_geometry(c, frame);
  std::vector<StackedWindow> stack = stack_above(above, current);
  const std::optional<ScreenRect> bounds =
      bounds_of(take_reply<xcb_get_geometry_reply_t>(c, own_cookie, xcb_get_geometry_reply));
  StackedWindow own_entry;
  own_entry.frame = frame;
  stack.push_back(own_entry);
  return window_covered(monitors, stack, frame, bounds);
}

bool XOcclusion::window_hidden(std::uint32_t window, std::span<const Monitor> monitors) {
  const bool hidden = ask_hidden(window, monitors);
  // Events that came in with the replies wait inside XCB, where a loop that
  // asks Xlib for queued events and then sleeps on the socket never sees
  // them: they move to Xlib's queue.
  XEventsQueued(server_->display, QueuedAfterReading);
  return hidden;
}

bool XOcclusion::ask_hidden(std::uint32_t window, std::span<const Monitor> monitors) {
  Server& s = *server_;
  if (s.saver_on) return true;
  const auto attributes_cookie = xcb_get_window_attributes(s.c, window);
  const auto wm_state_cookie = ask_property(s.c, window, s.atoms.wm_state);
  const auto state_cookie = ask_property(s.c, window, s.atoms.net_wm_state);
  const auto desktop_cookie = ask_property(s.c, window, s.atoms.net_wm_desktop);
  const auto current_cookie = ask_property(s.c, s.root, s.atoms.net_current_desktop);
  const auto root_cookie = xcb_get_geometry(s.c, s.root);
  const auto stack_cookie = xcb_query_tree(s.c, s.root);
  const auto own_tree_cookie = xcb_query_tree(s.c, window);
  const auto attributes = take_reply<xcb_get_window_attributes_reply_t>(
      s.c, attributes_cookie, xcb_get_window_attributes_reply);
  const PropertyReply wm_state = property_reply(s.c, wm_state_cookie);
  const PropertyReply state = property_reply(s.c, state_cookie);
  const PropertyReply desktop = property_reply(s.c, desktop_cookie);
  const PropertyReply current = property_reply(s.c, current_cookie);
  const auto root = take_reply<xcb_get_geometry_reply_t>(s.c, root_cookie, xcb_get_geometry_reply);
  const std::vector<xcb_window_t> children =
      children_of(take_reply<xcb_query_tree_reply_t>(s.c, stack_cookie, xcb_query_tree_reply));
  const auto own_tree =
      take_reply<xcb_query_tree_reply_t>(s.c, own_tree_cookie, xcb_query_tree_reply);

  if (wm_state_iconic(value_of(wm_state), s.atoms) || net_wm_state(value_of(state), s.atoms).hidden)
    return true;
  const std::optional<std::uint32_t> on = property_cardinal(value_of(desktop));
  const std::optional<std::uint32_t> shown = property_cardinal(value_of(current));
  if (on && shown && *on != kAllDesktops && *on != *shown) return true;
  // Managers unmap minimised windows and those on other desktops; any
  // other unmapped window waits to be shown.
  if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;

  std::vector<ScreenRect> screens;
  for (const Monitor& m : monitors)
    screens.push_back({m.x, m.y, m.width, m.height});
  if (screens.empty() && root) screens.push_back({0, 0, root->width, root->height});
  const std::optional<xcb_window_t> frame =
      own_tree ? s.frame_of(window, own_tree->parent) : std::nullopt;
  return frame && s.covered(*frame, children, shown, screens);
}

}  // namespace wsys
