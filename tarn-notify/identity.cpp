/*
 * Checks an application identity, writes a desktop entry for the running program and then keeps
 * the identity in one process-wide record. Everything that can be refused is checked before the
 * file is written, and the record changes only after the write succeeded, so a failed registration
 * leaves the previous identity in force. Readers take a copy through snapshot() and hold no lock
 * afterwards.
 */
#include <algorithm>
#include <mutex>
#include <system_error>

#include "platform/os/desktop_entry.h"
#include "platform/os/write_file.h"
#include "platform/os/xdg.h"
#include "tarn-notify/notification.h"
#include "tarn-notify/registered_identity.h"

namespace tarn {
namespace {

bool ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The entry's file name: the id's last dot-separated part, which must make
// a plain file name.
base::Result<std::string> entry_name(const std::string& app_id) {
  // Without a dot, rfind gives npos and adding 1 wraps to 0, so the whole id is taken; "v." leaves
  // an empty part, which is refused below.
  const std::string_view last = std::string_view(app_id).substr(app_id.rfind('.') + 1);
  if (app_id.find('\\') != std::string::npos || last.empty() ||
      last.find('/') != std::string_view::npos || last == "..") {
    return base::err("not an app id: " + app_id);
  }
  return std::string(last);
}

RegisteredIdentity& registered() {
  static RegisteredIdentity identity;
  return identity;
}

}  // namespace

std::optional<RegisteredIdentity::Snapshot> RegisteredIdentity::snapshot() {
  std::lock_guard lock(mutex);
  // app_id doubles as the mark that a registration succeeded; the other fields mean nothing
  // without it.
  if (!app_id) return std::nullopt;
  return Snapshot{*app_id, entry, display_name, icon};
}

RegisteredIdentity& registered_identity() {
  return registered();
}

base::Result<std::string> validate_url_scheme(std::string_view scheme) {
  // The size test comes first because front() needs a non-empty text. "m" is too short, "1ab"
  // starts with a digit and "a_b" has a character outside the set.
  const bool valid =
      scheme.size() >= 2 && ascii_letter(scheme.front()) && std::ranges::all_of(scheme, [](char c) {
        return ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
      });
  if (!valid) return base::err("not a URL scheme: " + std::string(scheme));
  std::string lower(scheme);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The scheme written is the `scheme` argument, not identity.protocol, and it goes in unescaped:
// pass what validate_url_scheme returned.
std::string notification_desktop_entry(const NotificationIdentity& identity,
                                       const std::filesystem::path& exe,
                                       const std::optional<std::string>& scheme) {
  const std::string& name = identity.display_name.empty() ? identity.app_id : identity.display_name;
  // Quoted here as a command argument and escaped again below as a desktop string. " %u" is added
  // after the quoting so that it stays a field code outside the quotes: "/opt/m 1/morvex" %u.
  std::string exec = os::quote_exec_argument(exe.string());
  // The desktop hands a scheme's link to the program as its one argument.
  if (scheme) exec += " %u";
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + os::escape_desktop_string(name) + "\n";
  text += "Exec=" + os::escape_desktop_string(exec) + "\n";
  if (identity.icon) text += "Icon=" + os::escape_desktop_string(identity.icon->string()) + "\n";
  text += "NoDisplay=true\n";
  if (scheme) text += "MimeType=x-scheme-handler/" + *scheme + ";\n";
  return text;
}

base::Result<void> register_notification_identity(const NotificationIdentity& identity) {
  const std::string entry = TRY(entry_name(identity.app_id));
  std::optional<std::string> scheme;
  if (identity.protocol) scheme = TRY(validate_url_scheme(*identity.protocol));
  std::error_code ec;
  // The link gives the path of the running program, however it was started.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return base::err("current exe: " + ec.message());
  const std::optional<std::filesystem::path> data = os::data_home();
  if (!data) return base::err("desktop entry: no data folder");
  const std::filesystem::path folder = *data / "applications";
  std::filesystem::create_directories(folder, ec);
  if (ec) return base::err("desktop entry: " + ec.message());
  if (auto written = os::replace_file(folder / (entry + ".desktop"),
                                      notification_desktop_entry(identity, exe, scheme));
      !written) {
    return base::err("desktop entry: " + written.error());
  }
  RegisteredIdentity& state = registered();
  // Taken only after the file work, and held over all the fields so that a snapshot never mixes
  // two registrations.
  std::lock_guard lock(state.mutex);
  state.app_id = identity.app_id;
  state.entry = entry;
  state.display_name = identity.display_name.empty() ? identity.app_id : identity.display_name;
  state.icon = identity.icon ? identity.icon->string() : std::string();
  state.scheme = scheme;
  return {};
}

std::optional<std::string> registered_app_id() {
  auto snapshot = registered().snapshot();
  if (!snapshot) return std::nullopt;
  return snapshot->app_id;
}

}  // namespace tarn
