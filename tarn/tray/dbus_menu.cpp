/*
 * Serves the tray menu over D-Bus: each handler reads its arguments, takes a copy of the shared
 * menu under the lock where it needs one, and builds a reply from that copy. Positions in the list
 * serve as the ids on the bus, and a click is turned back into the application's own item id
 * before it reaches the event sink. Bad arguments and failed replies come back as D-Bus errors.
 */
#include "tarn/tray/dbus_menu.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tarn {
namespace {

using os::bus::CallAnswer;
using os::bus::CallError;
using os::bus::Message;

constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// Positions past this end the menu, as they would a native one.
constexpr std::size_t kMostEntries = 65535;
// A peer's id list is read this far and no further.
constexpr std::size_t kMostIdsAsked = 4096;

// A private copy of the menu, so that the lock is held neither while a message is built nor while
// the application's callback runs.
struct MenuSnapshot {
  std::vector<TrayMenuItem> items;
  std::uint32_t revision = 0;
};

MenuSnapshot snapshot(TrayShared& shared) {
  std::lock_guard lock(shared.mutex);
  // Items and revision are copied under one lock, so the revision always belongs to these items.
  MenuSnapshot out{shared.menu, shared.revision};
  if (out.items.size() > kMostEntries) out.items.resize(kMostEntries);
  return out;
}

// Turns a bus id into an entry: id 3 is items[2]. The root's 0, negative ids and ids past the end
// give null. The pointer points into the snapshot and is valid only while that lives.
const TrayMenuItem* item_at(const MenuSnapshot& menu, std::int32_t id) {
  if (id < 1 || static_cast<std::size_t>(id) > menu.items.size()) return nullptr;
  return &menu.items[static_cast<std::size_t>(id) - 1];
}

void write_item_properties(Message& out, const TrayMenuItem& item) {
  out.open('a', "{sv}");
  // An entry without an id is a separator and gets neither a label nor an enabled state.
  if (!item.id) {
    out.open('e', "sv").string("type").variant_string("separator").close();
  } else {
    out.open('e', "sv").string("label").variant_string(dbus_menu_label(item.label)).close();
    // Written only when false, since dbusmenu takes an item without this property as enabled.
    if (!item.enabled) out.open('e', "sv").string("enabled").variant_bool(false).close();
  }
  out.close();
}

// Writes one entry as a node of its own: id, properties, children.
void write_item_layout(Message& out, std::int32_t id, const TrayMenuItem& item) {
  out.open('r', "ia{sv}av").i32(id);
  write_item_properties(out, item);
  // The signature demands the child array even though entries here have no children.
  out.open('a', "v").close().close();
}

// Writes the whole menu as the root's children, one level deep.
void write_root_layout(Message& out, const MenuSnapshot& menu) {
  out.open('r', "ia{sv}av").i32(0);
  out.open('a', "{sv}").open('e', "sv").string("children-display").variant_string("submenu");
  out.close().close();
  out.open('a', "v");
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    // Children travel as variants, each wrapping a full node, so the node's signature is given
    // again here.
    out.open('v', "(ia{sv}av)");
    // Index 0 becomes id 1, the reverse of what item_at does.
    write_item_layout(out, static_cast<std::int32_t>(i + 1), menu.items[i]);
    out.close();
  }
  out.close().close();
}

CallAnswer failed(std::string text) {
  return std::unexpected(CallError{"org.freedesktop.DBus.Error.Failed", std::move(text)});
}

CallAnswer invalid_args(std::string text) {
  return std::unexpected(CallError{"org.freedesktop.DBus.Error.InvalidArgs", std::move(text)});
}

// The last step of the handlers' replies. Writes are chained without a check on each, so a failed
// one is picked up here, along with a reply that could not be created at all.
CallAnswer finish(base::Result<Message> reply) {
  if (!reply) return failed(reply.error());
  if (reply->write_error()) return failed(*reply->write_error());
  return std::move(*reply);
}

// Reads a list of ids from the call. A malformed list is an error, while ids past the limit are
// simply left unread.
base::Result<std::vector<std::int32_t>> read_ids(Message& call) {
  if (!TRY(call.enter('a', "i"))) return base::err("ids missing");
  std::vector<std::int32_t> ids;
  while (TRY(call.peek()) && ids.size() < kMostIdsAsked)
    ids.push_back(TRY(call.read_i32()));
  return ids;
}

// Reads only the parent id. Whatever depth or property names the caller asks for, it gets all the
// levels and properties there are.
CallAnswer answer_get_layout(Message& call, TrayShared& shared) {
  auto parent = call.read_i32();
  if (!parent) return invalid_args("GetLayout takes a parent id");
  MenuSnapshot menu = snapshot(shared);
  const TrayMenuItem* item = item_at(menu, *parent);
  // Id 0 also yields no item but is the valid root, so only other ids are refused. Past this
  // check, a null item means the root.
  if (*parent != 0 && !item) return invalid_args("no such menu item");
  auto reply = Message::method_return(call);
  if (!reply) return failed(reply.error());
  // The revision goes ahead of the layout, and it is the same counter that the LayoutUpdated
  // signal carries.
  reply->u32(menu.revision);
  if (item) {
    write_item_layout(*reply, *parent, *item);
  } else {
    write_root_layout(*reply, menu);
  }
  return finish(std::move(reply));
}

CallAnswer answer_group_properties(Message& call, TrayShared& shared) {
  auto ids = read_ids(call);
  if (!ids) return invalid_args("GetGroupProperties takes item ids");
  MenuSnapshot menu = snapshot(shared);
  auto reply = Message::method_return(call);
  if (!reply) return failed(reply.error());
  reply->open('a', "(ia{sv})");
  for (std::int32_t id : *ids) {
    const TrayMenuItem* item = item_at(menu, id);
    // An unknown id is left out of the answer and does not fail the rest of the group.
    if (!item) continue;
    reply->open('r', "ia{sv}").i32(id);
    write_item_properties(*reply, *item);
    reply->close();
  }
  reply->close();
  return finish(std::move(reply));
}

CallAnswer answer_get_property(Message& call, TrayShared& shared) {
  auto id = call.read_i32();
  auto name = call.read_string();
  if (!id || !name) return invalid_args("GetProperty takes an id and a name");
  MenuSnapshot menu = snapshot(shared);
  const TrayMenuItem* item = item_at(menu, *id);
  if (!item) return invalid_args("no such menu item");
  auto reply = Message::method_return(call);
  if (!reply) return failed(reply.error());
  // A property has to fit the kind of entry: asking a separator for its label, or an item for its
  // type, falls through to the error.
  if (*name == "type" && !item->id) {
    reply->variant_string("separator");
  } else if (*name == "label" && item->id) {
    reply->variant_string(dbus_menu_label(item->label));
  } else if (*name == "enabled") {
    // Answered for separators too, as true. An enabled item also answers here, although the group
    // and layout forms leave the property out.
    reply->variant_bool(item->enabled || !item->id);
  } else {
    return invalid_args("no such property");
  }
  return finish(std::move(reply));
}

// Only a click on an enabled item with an id means anything.
void deliver_event(TrayShared& shared, std::int32_t id, std::string_view event,
                   const TrayEventSink& emit) {
  if (event != "clicked") return;
  // The lock is free again once the copy is made, so the callback may call set_menu without a
  // deadlock.
  MenuSnapshot menu = snapshot(shared);
  const TrayMenuItem* item = item_at(menu, id);
  if (!item || !item->id || !item->enabled) return;
  // The application gets the id it gave the item, not the position used on the bus.
  emit(TrayEvent{TrayEvent::Menu{*item->id}});
}

CallAnswer answer_event(Message& call, TrayShared& shared, const TrayEventSink& emit) {
  auto id = call.read_i32();
  auto event = call.read_string();
  if (!id || !event) return invalid_args("Event takes an id and an event name");
  deliver_event(shared, *id, *event, emit);
  // An event that was ignored still gets a normal empty reply.
  return finish(Message::method_return(call));
}

// Delivers each event as soon as it is read, so those ahead of a malformed entry have already
// reached the sink when the error is returned.
base::Result<void> read_event_group(Message& call, TrayShared& shared, const TrayEventSink& emit) {
  if (!TRY(call.enter('a', "(isvu)"))) return base::err("events missing");
  std::size_t read = 0;
  while (TRY(call.peek()) && read++ < kMostIdsAsked) {
    TRY(call.enter('r', "isvu"));
    std::int32_t id = TRY(call.read_i32());
    std::string event = TRY(call.read_string());
    // These two skips step over the event's data and timestamp, which must be consumed before the
    // struct can be exited.
    TRY(call.skip());
    TRY(call.skip());
    TRY(call.exit());
    deliver_event(shared, id, event, emit);
  }
  return {};
}

CallAnswer answer_event_group(Message& call, TrayShared& shared, const TrayEventSink& emit) {
  if (auto read = read_event_group(call, shared, emit); !read) return invalid_args(read.error());
  auto reply = Message::method_return(call);
  // The list of unknown ids stays empty: clicks on such positions are dropped without a word.
  if (reply) reply->open('a', "i").close();
  return finish(std::move(reply));
}

// Serves both Get and GetAll. Only Get carries a property name after the interface.
CallAnswer answer_properties(Message& call, bool all) {
  auto interface = call.read_string();
  std::string name;
  if (!all) {
    auto asked = call.read_string();
    if (!asked) return invalid_args("Get takes an interface and a name");
    name = *asked;
  }
  if (!interface || *interface != kMenuInterface) return invalid_args("no such interface");
  auto reply = Message::method_return(call);
  if (!reply) return failed(reply.error());
  // The last branch stands for IconThemePath and would take any other name as well, so names must
  // be checked against kNames before they get here.
  auto write = [&](std::string_view property) {
    if (property == "Version") {
      reply->variant_u32(3);
    } else if (property == "TextDirection") {
      reply->variant_string("ltr");
    } else if (property == "Status") {
      reply->variant_string("normal");
    } else {
      reply->variant_strings({});
    }
  };
  constexpr std::string_view kNames[] = {"Version", "TextDirection", "Status", "IconThemePath"};
  if (all) {
    reply->open('a', "{sv}");
    for (std::string_view property : kNames) {
      // Each dictionary entry is the name followed by the variant that write adds.
      reply->open('e', "sv").string(property);
      write(property);
      reply->close();
    }
    reply->close();
  } else {
    if (std::ranges::find(kNames, std::string_view(name)) == std::end(kNames))
      return invalid_args("no such property");
    write(name);
  }
  return finish(std::move(reply));
}

}  // namespace

// For example, "Save_as", a tab and "F2" become "Save__as F2". NUL characters are dropped, because
// a D-Bus string cannot hold them.
std::string dbus_menu_label(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (char c : label) {
    if (c == '_') {
      out += "__";
    } else if (c == '\t') {
      out += ' ';
    } else if (c != '\0') {
      out += c;
    }
  }
  return out;
}

std::optional<CallAnswer> answer_menu_call(Message& call, TrayShared& shared,
                                           const TrayEventSink& emit) {
  if (call.is_method_call(kMenuInterface, "GetLayout")) return answer_get_layout(call, shared);
  if (call.is_method_call(kMenuInterface, "GetGroupProperties"))
    return answer_group_properties(call, shared);
  if (call.is_method_call(kMenuInterface, "GetProperty")) return answer_get_property(call, shared);
  if (call.is_method_call(kMenuInterface, "Event")) return answer_event(call, shared, emit);
  if (call.is_method_call(kMenuInterface, "EventGroup"))
    return answer_event_group(call, shared, emit);
  if (call.is_method_call(kMenuInterface, "AboutToShow")) {
    auto reply = Message::method_return(call);
    // False tells the host that the layout needs no refresh before it is shown; changes are
    // announced by LayoutUpdated instead.
    if (reply) reply->boolean(false);
    return finish(std::move(reply));
  }
  if (call.is_method_call(kMenuInterface, "AboutToShowGroup")) {
    auto reply = Message::method_return(call);
    // Two empty lists: no menu needs an update, and no id is reported as unknown.
    if (reply) reply->open('a', "i").close().open('a', "i").close();
    return finish(std::move(reply));
  }
  if (call.is_method_call(kProperties, "Get")) return answer_properties(call, false);
  if (call.is_method_call(kProperties, "GetAll")) return answer_properties(call, true);
  return std::nullopt;
}

}  // namespace tarn
