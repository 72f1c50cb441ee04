// Recorder replies through the update's reply table: the first byte picks
// the job, the second the outcome and the state it meets, the rest is the
// reply's JSON data (or, for a failure, its error text). Whatever the
// recorder sends, the reply is applied or shown, never fatal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/fatal.h"
#include "platform/json/reader.h"
#include "src/app/app_state.h"
#include "src/app/update.h"
#include "tarn/states/handler_cx.h"

namespace {

// Stop replies may finish a recording on disk: keep that inside a private,
// empty recorder home.
void use_private_home() {
  static bool done = false;
  if (done) return;
  done = true;
  char folder[] = "/tmp/morvex-fuzz-replies-XXXXXX";
  if (mkdtemp(folder) == nullptr) base::fatal("no temporary folder");
  setenv("RECORD_DAEMON_HOME", folder, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  use_private_home();
  if (size < 2) return 0;
  auto op = static_cast<morvex::DaemonOp>(data[0] % 14);
  std::uint8_t flags = data[1];
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

  morvex::AppState state(morvex::DaemonClient::spawn(true));
  state.connected = (flags & 2) != 0;
  state.status.is_recording = (flags & 4) != 0;
  state.live_recording.delete_on_stop = (flags & 8) != 0;
  if (flags & 16) state.status.status = "idle";
  if (flags & 32) state.go_to_screen(morvex::Screen::Recording);

  base::Result<json::Value> result = base::err(std::string(rest));
  if (flags & 1) {
    base::Result<json::Value> value = json::parse(rest);
    if (!value) return 0;
    result = std::move(*value);
  }
  bool failed = !result;
  tarn::HandlerCx cx;
  morvex::apply_daemon_reply(state, morvex::DaemonReply{std::move(result), op}, cx);
  if (failed && (!state.notice || !state.notice->is_error)) base::fatal("a failure went unshown");
  return 0;
}
