/*
 * Answers property reads and activation calls on the tray item. Reads work on a copy of the shared
 * state taken under its lock, and one writer produces the value for both the single and the full
 * read. Activation goes to the event sink, while other gestures are acknowledged and dropped. A
 * call that matches none of these yields nothing.
 */
#include "tarn/tray/status_notifier_item.h"

#include <array>
#include <string_view>

namespace tarn {
namespace {

using os::bus::CallAnswer;
using os::bus::CallError;
using os::bus::Message;

constexpr const char* kItemProperties = "org.freedesktop.DBus.Properties";
// Get checks names against this list and GetAll walks it. Each name needs a branch in
// write_property, which writes nothing for a name it does not know and would leave an entry
// without its value.
constexpr std::array<std::string_view, 9> kPropertyNames = {
    "Category", "Id", "Title", "Status", "IconName", "IconPixmap", "ToolTip", "ItemIsMenu", "Menu"};

struct ItemSnapshot {
  std::string id;
  std::string title;
  std::string tooltip;
  TrayIconImage icon;
};

// Copies all the fields under one lock, so a reply never mixes an old title with a new icon, and
// no lock is held while it is written.
ItemSnapshot item_snapshot(TrayShared& shared) {
  std::lock_guard lock(shared.mutex);
  return ItemSnapshot{shared.id, shared.title, shared.tooltip, shared.icon};
}

// a(iiay): one pixmap, or none while the image is empty.
void write_pixmaps(Message& out, const TrayIconImage& icon) {
  out.open('a', "(iiay)");
  // An image of 0 by 0 with no bytes counts as valid, so the sides are tested as well.
  if (icon.valid() && icon.width > 0 && icon.height > 0) {
    out.open('r', "iiay")
        .i32(static_cast<std::int32_t>(icon.width))
        .i32(static_cast<std::int32_t>(icon.height))
        .bytes(argb32_network_order(icon.rgba))
        .close();
  }
  out.close();
}

// Writes the value as a variant, the form that Get returns and that GetAll needs after each name.
void write_property(Message& out, std::string_view name, const ItemSnapshot& item) {
  if (name == "Category") {
    out.variant_string("ApplicationStatus");
  } else if (name == "Id") {
    out.variant_string(item.id);
  } else if (name == "Title") {
    out.variant_string(item.title);
  } else if (name == "Status") {
    out.variant_string("Active");
  } else if (name == "IconName") {
    out.variant_string("");
  } else if (name == "IconPixmap") {
    // The array has to be wrapped in a variant by hand, as there is no one-call form for it here.
    out.open('v', "a(iiay)");
    write_pixmaps(out, item.icon);
    out.close();
  } else if (name == "ToolTip") {
    // The four fields are icon name, pixmaps, title and text. The application's tooltip goes in as
    // the title, with no pixmaps, and the two closes at the end are for the struct and the
    // variant.
    out.open('v', "(sa(iiay)ss)").open('r', "sa(iiay)ss").string("");
    out.open('a', "(iiay)").close();
    out.string(item.tooltip).string("").close().close();
  } else if (name == "ItemIsMenu") {
    out.variant_bool(false);
  } else if (name == "Menu") {
    // Points the host to the object that serves the menu; tray.cpp registers the menu handler
    // under this same path.
    out.variant_object_path(kMenuPath);
  }
}

bool known_property(std::string_view name) {
  for (std::string_view known : kPropertyNames)
    if (known == name) return true;
  return false;
}

CallAnswer invalid_item_args(std::string text) {
  return std::unexpected(CallError{"org.freedesktop.DBus.Error.InvalidArgs", std::move(text)});
}

CallAnswer reply_or_error(base::Result<Message> reply) {
  if (!reply) return std::unexpected(CallError{"org.freedesktop.DBus.Error.Failed", reply.error()});
  return std::move(*reply);
}

CallAnswer answer_get(Message& call, TrayShared& shared) {
  auto interface = call.read_string();
  auto name = call.read_string();
  if (!interface || !name) return invalid_item_args("Get takes an interface and a name");
  // Checked before the reply is made, so write_property only sees names it can answer.
  if (*interface != kItemInterface || !known_property(*name))
    return invalid_item_args("no such property");
  auto reply = Message::method_return(call);
  // A reply that could not be created skips the write and is turned into an error on the next
  // line.
  if (reply) write_property(*reply, *name, item_snapshot(shared));
  return reply_or_error(std::move(reply));
}

CallAnswer answer_get_all(Message& call, TrayShared& shared) {
  auto interface = call.read_string();
  if (!interface) return invalid_item_args("GetAll takes an interface");
  auto reply = Message::method_return(call);
  if (!reply) return reply_or_error(std::move(reply));
  reply->open('a', "{sv}");
  // Another interface gets an empty dictionary, where Get would answer with an error.
  if (*interface == kItemInterface) {
    ItemSnapshot item = item_snapshot(shared);
    for (std::string_view name : kPropertyNames) {
      reply->open('e', "sv").string(name);
      write_property(*reply, name, item);
      reply->close();
    }
  }
  reply->close();
  return std::move(*reply);
}

}  // namespace

// Moves alpha from the end of each pixel to its front: 10, 20, 30, 255 becomes 255, 10, 20, 30.
// Bytes after the last whole pixel are left out.
std::vector<std::uint8_t> argb32_network_order(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> out;
  out.reserve(rgba.size());
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    out.insert(out.end(), {rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]});
  return out;
}

std::optional<CallAnswer> answer_item_call(Message& call, TrayShared& shared,
                                           const TrayEventSink& emit) {
  if (call.is_method_call(kItemProperties, "Get")) return answer_get(call, shared);
  if (call.is_method_call(kItemProperties, "GetAll")) return answer_get_all(call, shared);
  if (call.is_method_call(kItemInterface, "Activate")) {
    // The sink runs before the reply is returned, so a slow callback delays the answer to the
    // host.
    emit(TrayEvent{TrayEvent::Click{}});
    return reply_or_error(Message::method_return(call));
  }
  // The other ways to touch an item mean nothing to this tray.
  for (const char* member : {"SecondaryActivate", "ContextMenu", "Scroll"}) {
    if (call.is_method_call(kItemInterface, member))
      return reply_or_error(Message::method_return(call));
  }
  return std::nullopt;
}

}  // namespace tarn
