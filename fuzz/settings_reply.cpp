// The settings reply read straight from its text against the same line read
// through a value: both give the same settings or the same failure. Each
// input is tried as a whole reply line and as the settings object of a
// successful reply, so that most inputs reach the straight reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fatal.h"
#include "platform/os/environment.h"
#include "src/ipc.h"
#include "src/settings_reply.h"

namespace {

base::Result<base::Result<morvex::Settings>> through_value(std::string_view line) {
  json::Value data = TRY(morvex::reply_data(line));
  return morvex::parse_settings_reply(data);
}

void compare(std::string_view line) {
  auto straight = morvex::read_settings_reply(line);
  auto value = through_value(line);
  if (straight.has_value() != value.has_value()) base::fatal("the reply read on one path only");
  if (!straight) {
    if (straight.error() != value.error()) base::fatal("the reply failed with another text");
    return;
  }
  if (straight->has_value() != value->has_value()) base::fatal("settings read on one path only");
  if (*straight ? **straight != **value : straight->error() != value->error()) {
    base::fatal("the settings differ between the paths");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The default recordings folder is looked up afresh for each default.
  static const bool home_set = [] {
    os::set_environment("RECORD_DAEMON_HOME", "/fuzz-home");
    return true;
  }();
  if (!home_set) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  compare(text);
  compare(R"({"request_id":"","success":true,"data":{"settings":)" + std::string(text) + "}}");
  return 0;
}
