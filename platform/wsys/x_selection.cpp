/*
 * Holds the CLIPBOARD selection for other X clients and reads it from them, over a private XCB
 * connection with one small unmapped window. Incoming events go through State::drain, which serves
 * requests, advances chunked transfers and drops the expired ones; dispatch runs it from the
 * caller's loop, and the blocking calls run it through wait_for. Replies to requests are awaited
 * separately and leave events queued for the next drain. Large values travel by INCR in both
 * directions, paced by the deletion of a property on the requestor's window. The free functions at
 * the end decode property bytes, collect chunks and convert text between UTF-8 and Latin-1.
 */
#include "platform/wsys/x_selection.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

#include "base/utf8.h"

// XCB rather than Xlib: a request's error comes back to this connection as
// an event or a reply, never to a process-wide handler, so a requestor
// window that vanishes mid-transfer costs a transfer, not the program.

namespace wsys {
namespace {

using Clock = std::chrono::steady_clock;

// A reply as XCB hands it, freed with the C allocator.
template <class T>
struct Freed {
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Freed<T>>;

// Reads rotate over a few properties, so that the answer to a read that
// was given up names a property the next read does not wait on.
constexpr std::size_t kReadProperties = 4;
// How long an owner may take to answer a request before its first chunk.
constexpr std::chrono::milliseconds kConvertLimit = kSelectionIdleLimit;

// Sending a large target: the requestor deletes each chunk to ask for the
// next one; an empty chunk ends it.
struct Outgoing {
  xcb_window_t requestor = XCB_NONE;
  xcb_atom_t property = XCB_NONE;
  xcb_atom_t type = XCB_NONE;
  std::shared_ptr<const std::string> data;
  // Bytes already written. It runs from 0 to the data's size, and the terminating empty chunk is
  // due once it reaches the size.
  std::size_t offset = 0;
  // Set once the empty chunk is written; the next deletion of the property then retires the
  // transfer instead of sending more.
  bool end_sent = false;
  // Pushed forward by send_chunk, so it limits the requestor's silence and not the length of the
  // whole transfer.
  Clock::time_point deadline;
};

// The read in progress.
struct Incoming {
  xcb_atom_t target = XCB_NONE;
  xcb_atom_t property = XCB_NONE;
  // False until the owner answers with type INCR. Until then, new values of the property are not
  // taken as chunks, because the INCR announcement itself also raises a property event.
  bool incr = false;
  IncrReceive transfer;
  Clock::time_point deadline;
};

}  // namespace

struct XSelection::State {
  xcb_connection_t* c = nullptr;
  xcb_window_t window = XCB_NONE;
  std::map<std::string, xcb_atom_t, std::less<>> atoms;
  // Target atoms with their bytes, shared so that a chunked transfer holds the text without
  // copying it. With duplicate targets the first one answers.
  std::vector<std::pair<xcb_atom_t, std::shared_ptr<const std::string>>> offer;
  // What the events seen so far say of the ownership. XSelection::owned also asks the server,
  // which may know of a newer owner.
  bool owned = false;
  // The time the ownership was claimed with. CurrentTime here means no server time was obtained,
  // and serve then accepts requests whatever their time.
  xcb_timestamp_t own_time = XCB_CURRENT_TIME;
  std::uint64_t sequence = 0;
  std::vector<Outgoing> outgoing;
  std::optional<Incoming> incoming;
  std::size_t next_read_property = 0;
  // Filled by the property event that now_on_server provokes, and empty while it waits for one.
  std::optional<xcb_timestamp_t> server_time;
  bool save_answered = false;
  // The largest property this connection may write in one request.
  std::size_t chunk = kSelectionChunk;

  ~State() {
    // xcb_connect returns an object even when it fails, and that object must be released too.
    // Closing the connection makes the server destroy the window and drop its selection.
    if (c != nullptr) xcb_disconnect(c);
  }

  // The first use of a name costs a round trip to the server; later ones come from the map.
  // Waiting for that reply handles no events.
  xcb_atom_t atom(std::string_view name) {
    if (auto it = atoms.find(name); it != atoms.end()) return it->second;
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    atoms.emplace(std::string(name), value);
    return value;
  }

  std::string atom_name(xcb_atom_t a) {
    // The cache is keyed by name, so this direction is a linear search; it still costs less than a
    // round trip.
    for (const auto& [name, value] : atoms)
      if (value == a) return name;
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr));
    if (!reply) return {};
    std::string name(xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    atoms.emplace(name, a);
    return name;
  }

  // XCB_NONE means either that nobody owns the selection or that no reply came.
  xcb_window_t owner_of(xcb_atom_t selection) {
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return reply ? reply->owner : XCB_NONE;
  }

  void notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t ev{};
    ev.response_type = XCB_SELECTION_NOTIFY;
    ev.time = request.time;
    ev.requestor = request.requestor;
    ev.selection = request.selection;
    ev.target = request.target;
    ev.property = property;
    // The event is sent as the 32 bytes of the wire event.
    std::array<char, 32> wire{};
    // The struct is shorter than a wire event, and xcb_send_event reads 32 bytes from the pointer
    // it is given. Copying into a zeroed array keeps that read inside the buffer. With an empty
    // event mask the server delivers the event to the client that created the requestor window.
    std::memcpy(wire.data(), &ev, sizeof ev);
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, wire.data());
  }

  // `count` is in items of `format` bits, not in bytes. XCB wants 32-bit items packed in four
  // bytes, unlike Xlib, which takes longs.
  void put(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
           const void* data, std::size_t count) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, format,
                        static_cast<std::uint32_t>(count), data);
  }

  xcb_atom_t type_of(xcb_atom_t target) {
    if (target == atom("UTF8_STRING")) return target;
    if (target == XCB_ATOM_STRING) return XCB_ATOM_STRING;
    return target;
  }

  std::vector<xcb_atom_t> offered_atoms() {
    std::vector<xcb_atom_t> list{atom("TARGETS"), atom("TIMESTAMP"), atom("MULTIPLE")};
    for (const auto& [a, data] : offer)
      list.push_back(a);
    return list;
  }

  // Answers one target into the requestor's property; false when it is
  // not offered. `allow_incr` is false inside MULTIPLE, whose large
  // targets are refused.
  bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property, bool allow_incr) {
    if (target == atom("TARGETS")) {
      const std::vector<xcb_atom_t> list = offered_atoms();
      put(requestor, property, XCB_ATOM_ATOM, 32, list.data(), list.size());
      return true;
    }
    if (target == atom("TIMESTAMP")) {
      const std::uint32_t time = own_time;
      put(requestor, property, XCB_ATOM_INTEGER, 32, &time, 1);
      return true;
    }
    const auto it = std::find_if(offer.begin(), offer.end(),
                                 [&](const auto& entry) { return entry.first == target; });
    if (it == offer.end()) return false;
    const std::shared_ptr<const std::string>& data = it->second;
    // A value of exactly `chunk` bytes still goes out in one request; one byte more needs INCR.
    if (data->size() <= chunk) {
      put(requestor, property, type_of(target), 8, data->data(), data->size());
      return true;
    }
    if (!allow_incr) return false;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Must come before the INCR property is written: the requestor's deletion of it is the signal
    // for the first chunk and would otherwise go unseen. An event mask belongs to one client, so
    // the requestor's own selection of events is untouched.
    xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &mask);
    // property_deleted finds a transfer by window and property and stops at the first match, so a
    // new transfer to the same place has to replace the old one.
    std::erase_if(outgoing, [&](const Outgoing& o) {
      return o.requestor == requestor && o.property == property;
    });
    outgoing.push_back(Outgoing{requestor, property, type_of(target), data, 0, false,
                                Clock::now() + kSelectionIdleLimit});
    // INCR announces a lower bound of the size, so a size beyond 32 bits may be cut to the largest
    // value that fits.
    const std::uint32_t size =
        static_cast<std::uint32_t>(std::min<std::size_t>(data->size(), UINT32_MAX));
    put(requestor, property, atom("INCR"), 32, &size, 1);
    return true;
  }

  // MULTIPLE (ICCCM 2.6.2): the property holds target and property pairs;
  // a pair that cannot be converted gets None in its property's place.
  bool convert_multiple(xcb_window_t requestor, xcb_atom_t property) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    if (!reply || reply->format != 32) return false;
    const std::string_view bytes(
        static_cast<const char*>(xcb_get_property_value(reply.get())),
        static_cast<std::size_t>(std::max(0, xcb_get_property_value_length(reply.get()))));
    std::vector<xcb_atom_t> answered;
    for (auto [target, into] : atom_pairs(bytes)) {
      // With pairs (A, P1) and (B, P2) and only A offered, the property is rewritten as A, P1, B,
      // None. The requestor learns from it which conversions failed, while the request as a whole
      // counts as converted.
      if (target == atom("MULTIPLE") || !convert(requestor, target, into, false)) into = XCB_NONE;
      answered.push_back(target);
      answered.push_back(into);
    }
    put(requestor, property, reply->type, 32, answered.data(), answered.size());
    return true;
  }

  void serve(const xcb_selection_request_event_t& request) {
    // Obsolete requestors name no property: the target is used instead.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    // A request stamped before the ownership was meant for an earlier owner and is refused: with
    // own_time 5000, a request at 4000 gets None and one at 5000 is served. CurrentTime on either
    // side skips the comparison.
    const bool ours = request.selection == atom("CLIPBOARD") && owned &&
                      (request.time == XCB_CURRENT_TIME || own_time == XCB_CURRENT_TIME ||
                       request.time >= own_time);
    bool converted = false;
    if (ours) {
      converted = request.target == atom("MULTIPLE")
                      ? convert_multiple(request.requestor, property)
                      : convert(request.requestor, request.target, property, true);
    }
    // Sent on refusal too, with None as the property, so that the requestor need not wait for its
    // own timeout. The data has to be in the property before this event goes out.
    notify(request, converted ? property : XCB_NONE);
  }

  // Writes the next piece. With a chunk of 100 and 250 bytes of data, successive calls send 100,
  // 100, 50 and then 0 bytes; the empty write tells the requestor that the data is complete.
  void send_chunk(Outgoing& o) {
    const std::size_t n = std::min(chunk, o.data->size() - o.offset);
    put(o.requestor, o.property, o.type, 8, o.data->data() + o.offset, n);
    o.offset += n;
    if (n == 0) o.end_sent = true;
    o.deadline = Clock::now() + kSelectionIdleLimit;
  }

  void property_deleted(const xcb_property_notify_event_t& ev) {
    for (auto it = outgoing.begin(); it != outgoing.end(); ++it) {
      if (it->requestor != ev.window || it->property != ev.atom) continue;
      // This deletion acknowledges the empty chunk, so nothing is left to send. Erasing
      // invalidates the iterator, which is why the loop is left right after.
      if (it->end_sent) {
        outgoing.erase(it);
      } else {
        send_chunk(*it);
      }
      return;
    }
  }

  // The property's whole value, deleted after reading; none when the
  // property is missing or larger than the cap.
  std::optional<std::pair<xcb_atom_t, std::string>> take_property(xcb_atom_t property) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY,
                                                0, static_cast<std::uint32_t>(kSelectionCap / 4)),
                               nullptr));
    // Type None means that the property does not exist. An existing but empty property passes on
    // as an empty string, which incr_chunk needs in order to see the end of a transfer.
    if (!reply || reply->type == XCB_NONE) return std::nullopt;
    if (reply->bytes_after > 0) {
      xcb_delete_property(c, window, property);
      return std::nullopt;
    }
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return std::pair{reply->type,
                     std::string(bytes, static_cast<std::size_t>(std::max(0, length)))};
  }

  void selection_notified(const xcb_selection_notify_event_t& ev) {
    if (ev.selection == atom("CLIPBOARD_MANAGER")) {
      save_answered = true;
      return;
    }
    if (!incoming || ev.selection != atom("CLIPBOARD") || ev.target != incoming->target) return;
    if (ev.property != incoming->property) return;
    Incoming& in = *incoming;
    std::optional<std::pair<xcb_atom_t, std::string>> value = take_property(in.property);
    if (!value) {
      in.transfer.failed = true;
      return;
    }
    // Here the value is only a size. take_property has already deleted the property, which tells
    // the owner to begin, and the chunks then arrive as property events through property_changed.
    if (value->first == atom("INCR")) {
      in.incr = true;
      in.deadline = Clock::now() + kSelectionIdleLimit;
      // The owner's lower bound of the size spares regrowing the text.
      std::uint32_t size = 0;
      // A size shorter than four bytes leaves zero and reserves nothing. The cap keeps an owner's
      // claim from deciding how much memory is set aside.
      if (value->second.size() >= 4) std::memcpy(&size, value->second.data(), 4);
      in.transfer.data.reserve(std::min<std::size_t>(size, kSelectionCap));
      return;
    }
    in.transfer.data = std::move(value->second);
    in.transfer.done = true;
  }

  void incr_chunk() {
    Incoming& in = *incoming;
    std::optional<std::pair<xcb_atom_t, std::string>> value = take_property(in.property);
    if (!value) return;
    incr_receive_chunk(in.transfer, value->second, kSelectionCap);
    // Progress restarts the idle limit; wait_for asks for the deadline again on each turn and so
    // sees the new one.
    in.deadline = Clock::now() + kSelectionIdleLimit;
  }

  void property_changed(const xcb_property_notify_event_t& ev) {
    // Events for other windows arrive because convert selected them on a requestor. Deletions
    // there drive sending, while new values on our own window drive receiving.
    if (ev.window != window) {
      if (ev.state == XCB_PROPERTY_DELETE) property_deleted(ev);
      return;
    }
    if (ev.state != XCB_PROPERTY_NEW_VALUE) return;
    if (ev.atom == atom("TARN_TIME")) {
      server_time = ev.time;
      return;
    }
    if (incoming && incoming->incr && !incoming->transfer.done && !incoming->transfer.failed &&
        ev.atom == incoming->property)
      incr_chunk();
  }

  void lost(const xcb_selection_clear_event_t& ev) {
    // After disown, `owned` is already false when the server's clear event arrives, so the event
    // is ignored and the sequence does not count the same change twice.
    if (ev.selection != atom("CLIPBOARD") || ev.owner != window || !owned) return;
    owned = false;
    offer.clear();
    outgoing.clear();
    ++sequence;
  }

  void handle(const xcb_generic_event_t& event) {
    // The top bit marks an event sent by another client, as SelectionNotify is: 159 & 0x7f gives
    // 31, the plain SelectionNotify code. Without the mask such events would fall into the default
    // case.
    switch (event.response_type & 0x7f) {
      case XCB_SELECTION_REQUEST:
        serve(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
      case XCB_SELECTION_NOTIFY:
        selection_notified(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
        break;
      case XCB_SELECTION_CLEAR:
        lost(reinterpret_cast<const xcb_selection_clear_event_t&>(event));
        break;
      case XCB_PROPERTY_NOTIFY:
        property_changed(reinterpret_cast<const xcb_property_notify_event_t&>(event));
        break;
      default:
        // Errors of unchecked requests (a requestor gone mid-transfer) and
        // other events: the transfers' deadlines take care of them.
        break;
    }
  }

  // Handles what has arrived without blocking, then expires idle transfers and flushes. Handlers
  // only queue their answers, so the flush at the end is what gets them on their way; expiry comes
  // after the events so that progress just received counts first.
  void drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      handle(*event);
      std::free(event);
    }
    const Clock::time_point now = Clock::now();
    std::erase_if(outgoing, [&](const Outgoing& o) { return o.deadline <= now; });
    xcb_flush(c);
  }

  // Handles events until `done` holds or `deadline` passes; `deadline` may
  // move on while it waits.
  template <class Done, class Deadline>
  bool wait_for(Done done, Deadline deadline) {
    for (;;) {
      // Draining comes before poll because waiting for a reply may already have moved events from
      // the socket into XCB's queue, where poll cannot see them. It also lets an answer that is
      // already here win over a deadline that has just passed.
      drain();
      if (done()) return true;
      if (xcb_connection_has_error(c) != 0) return false;
      const auto left = deadline() - Clock::now();
      if (left <= Clock::duration::zero()) return false;
      pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
      // Rounded up, so that a remainder below one millisecond does not become a zero timeout and a
      // busy loop. One sleep lasts at most a second, after which the state and the deadline are
      // checked again.
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      (void)::poll(&fd, 1, static_cast<int>(std::min<long long>(ms, 1000)));
    }
  }

  // A server time for the ownership (ICCCM 2.1 asks for one, not
  // CurrentTime): the time of a property change of our own.
  xcb_timestamp_t now_on_server() {
    // Cleared first, or the time left from an earlier call would end the wait at once.
    server_time.reset();
    // Appending zero items leaves the property's value alone but still raises a PropertyNotify,
    // whose timestamp property_changed stores. This works because open selected property events on
    // the window.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, atom("TARN_TIME"), XCB_ATOM_INTEGER, 32, 0,
                        nullptr);
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(500);
    if (!wait_for([&] { return server_time.has_value(); }, [&] { return until; }))
      return XCB_CURRENT_TIME;
    return *server_time;
  }
};

base::Result<std::unique_ptr<XSelection>> XSelection::open() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return base::err("no display");
  // Created before connecting, so that the early returns below release the connection through the
  // State destructor.
  auto state = std::make_unique<State>();
  int screen_number = 0;
  // The null name makes XCB read DISPLAY itself; the check above gives a clearer error when it is
  // unset or empty.
  state->c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(state->c) != 0) return base::err("cannot connect to the display");
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(state->c));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i)
    xcb_screen_next(&screens);
  if (screens.rem == 0) return base::err("the display has no screen");
  const xcb_screen_t& screen = *screens.data;
  state->window = xcb_generate_id(state->c);
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // The window is not mapped. It serves as selection owner, as requestor and as the place where
  // answers are stored.
  xcb_create_window(state->c, XCB_COPY_FROM_PARENT, state->window, screen.root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, XCB_CW_EVENT_MASK, &mask);
  // A request's length counts 4-byte units; keep room for its header.
  const std::size_t largest =
      static_cast<std::size_t>(xcb_get_maximum_request_length(state->c)) * 4;
  // A limit of 65535 units is 262140 bytes, which leaves 261116 after the reserve; kSelectionChunk
  // applies if it is smaller. The halving keeps the subtraction from wrapping when the limit is
  // 1024 bytes or less.
  state->chunk = std::min(kSelectionChunk, largest > 1024 ? largest - 1024 : largest / 2);
  xcb_flush(state->c);
  return std::unique_ptr<XSelection>(new XSelection(std::move(state)));
}

XSelection::XSelection(std::unique_ptr<State> state) : state_(std::move(state)) {}
XSelection::~XSelection() = default;

// The descriptor belongs to the XCB connection and must not be closed by the caller.
int XSelection::fd() const {
  return xcb_get_file_descriptor(state_->c);
}

// Grows on own, disown and the loss of the selection, and also when own is refused, since the
// previous offer is gone by then.
std::uint64_t XSelection::sequence() const {
  return state_->sequence;
}

// Replaces the offer, claims the clipboard with a server time and then checks the claim. Transfers
// of the previous offer are dropped. On refusal the new offer is dropped as well, so that none is
// kept without ownership.
base::Result<void> XSelection::own(std::vector<SelectionTarget> targets) {
  State& s = *state_;
  s.offer.clear();
  s.outgoing.clear();
  for (SelectionTarget& t : targets)
    s.offer.emplace_back(s.atom(t.name), std::move(t.data));
  s.own_time = s.now_on_server();
  const xcb_atom_t clipboard = s.atom("CLIPBOARD");
  xcb_set_selection_owner(s.c, s.window, clipboard, s.own_time);
  ++s.sequence;
  // SetSelectionOwner has no reply, and the server silently ignores a time it finds too old, so
  // asking for the owner is how success is known. Requests that arrive meanwhile stay queued until
  // the next drain, when `owned` is set.
  s.owned = s.owner_of(clipboard) == s.window;
  if (!s.owned) {
    s.offer.clear();
    return base::err("the display refused the selection");
  }
  return {};
}

base::Result<void> XSelection::disown() {
  State& s = *state_;
  const xcb_atom_t clipboard = s.atom("CLIPBOARD");
  // Another client may have taken the clipboard without our having handled the clear event yet;
  // its ownership must be left alone.
  if (s.owned && s.owner_of(clipboard) == s.window)
    xcb_set_selection_owner(s.c, XCB_NONE, clipboard, s.own_time);
  s.owned = false;
  s.offer.clear();
  s.outgoing.clear();
  ++s.sequence;
  xcb_flush(s.c);
  if (xcb_connection_has_error(s.c) != 0) return base::err("the display connection broke");
  return {};
}

bool XSelection::owned() {
  State& s = *state_;
  // Takes in a pending clear event first, so that the local flag and the sequence are up to date
  // before the server is asked.
  s.drain();
  return s.owned && s.owner_of(s.atom("CLIPBOARD")) == s.window;
}

// Blocks until the value is complete, the transfer fails, the idle limit passes or the connection
// breaks; the last three give none. Requests from other clients are still served during the wait.
std::optional<std::string> XSelection::read(std::string_view target) {
  State& s = *state_;
  const xcb_atom_t clipboard = s.atom("CLIPBOARD");
  // Without an owner there is nobody to wait for, so the answer comes at once.
  if (s.owner_of(clipboard) == XCB_NONE) return std::nullopt;
  // The names cycle through suffixes 0 to 3, so the fifth read uses suffix 0 again.
  const xcb_atom_t property =
      s.atom("TARN_SELECTION_" + std::to_string(s.next_read_property++ % kReadProperties));
  // Removes what a read that was given up may have left, so that old bytes cannot pass for the new
  // answer.
  xcb_delete_property(s.c, s.window, property);
  s.incoming = Incoming{s.atom(target), property, false, {}, Clock::now() + kConvertLimit};
  xcb_convert_selection(s.c, s.window, clipboard, s.incoming->target, property, XCB_CURRENT_TIME);
  const bool finished =
      s.wait_for([&] { return s.incoming->transfer.done || s.incoming->transfer.failed; },
                 [&] { return s.incoming->deadline; });
  std::optional<std::string> data;
  if (finished && s.incoming->transfer.done) data = std::move(s.incoming->transfer.data);
  s.incoming.reset();
  return data;
}

// Atoms whose name cannot be fetched are left out. An empty list means that the owner answered
// without a usable target, while none means that the read itself failed.
std::optional<std::vector<std::string>> XSelection::read_targets() {
  std::optional<std::string> bytes = read("TARGETS");
  if (!bytes) return std::nullopt;
  std::vector<std::string> names;
  for (const std::uint32_t a : property_atoms(*bytes)) {
    std::string name = state_->atom_name(a);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

void XSelection::dispatch() {
  state_->drain();
}

// The earliest time at which a transfer expires, none when nothing is being sent. Expiry happens
// inside drain, so the caller's loop has to call dispatch by then even if the descriptor stays
// quiet.
std::optional<std::chrono::steady_clock::time_point> XSelection::next_deadline() const {
  std::optional<Clock::time_point> next;
  for (const Outgoing& o : state_->outgoing)
    if (!next || o.deadline < *next) next = o.deadline;
  return next;
}

bool XSelection::save_to_manager(std::chrono::milliseconds limit) {
  State& s = *state_;
  const xcb_atom_t manager = s.atom("CLIPBOARD_MANAGER");
  if (!owned() || s.owner_of(manager) == XCB_NONE) return false;
  // Reset before the request, so that an answer to an earlier save does not end this wait.
  s.save_answered = false;
  xcb_convert_selection(s.c, s.window, manager, s.atom("SAVE_TARGETS"), s.atom("TARN_SAVE"),
                        XCB_CURRENT_TIME);
  const Clock::time_point until = Clock::now() + limit;
  // The manager fetches the offered targets by ordinary selection requests, which the drain inside
  // this wait serves; the offer has to stay in place until the wait ends.
  return s.wait_for([&] { return s.save_answered; }, [&] { return until; });
}

// Zero entries, which stand for None, are skipped, and a trailing partial item is dropped: 10
// bytes give at most two atoms. Copying with memcpy avoids assuming that the bytes are aligned.
std::vector<std::uint32_t> property_atoms(std::string_view bytes) {
  std::vector<std::uint32_t> atoms;
  atoms.reserve(bytes.size() / 4);
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t a = 0;
    std::memcpy(&a, bytes.data() + i, 4);
    if (a != 0) atoms.push_back(a);
  }
  return atoms;
}

// Zeros are kept here, unlike in property_atoms, because the position within a pair carries the
// meaning. An incomplete last pair is dropped: 20 bytes give two pairs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> atom_pairs(std::string_view bytes) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    std::uint32_t target = 0;
    std::uint32_t property = 0;
    std::memcpy(&target, bytes.data() + i, 4);
    std::memcpy(&property, bytes.data() + i + 4, 4);
    pairs.emplace_back(target, property);
  }
  return pairs;
}

void incr_receive_chunk(IncrReceive& transfer, std::string_view chunk, std::size_t cap) {
  if (transfer.done || transfer.failed) return;
  if (chunk.empty()) {
    transfer.done = true;
    return;
  }
  // The first test keeps `cap - chunk.size()` from wrapping, and the sum is not formed, so it
  // cannot overflow. With a cap of 10 and 7 bytes held, a chunk of 3 fits exactly and one of 4
  // fails the transfer and discards what was collected.
  if (chunk.size() > cap || transfer.data.size() > cap - chunk.size()) {
    transfer.failed = true;
    transfer.data.clear();
    return;
  }
  transfer.data.append(chunk);
}

std::string latin1_from_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // The loop moves on by the decoded length, so it relies on that length not being zero.
    const base::Utf8Char ch = base::decode_utf8(text, i);
    i += ch.length;
    // Code points up to 0xFF equal their Latin-1 byte: U+00E9 becomes the single byte 0xE9, while
    // U+20AC has none and becomes a question mark.
    out.push_back(ch.code_point <= 0xFF ? static_cast<char>(ch.code_point) : '?');
  }
  return out;
}

std::string utf8_from_latin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char b : bytes)
    base::append_utf8(out, static_cast<unsigned char>(b));
  return out;
}

}  // namespace wsys
