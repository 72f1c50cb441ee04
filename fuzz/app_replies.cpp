// Recorder replies through the update's reply table: the first byte picks
// the job, the second the outcome and the state it meets, the rest is the
// reply's JSON data (or, for a failure, its error text). Whatever the
// recorder sends, the reply is applied or shown, never fatal. Each input
// meets a fresh state and starts no thread, so that one input always takes
// the same path and the fuzzer can steer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fatal.h"
#include "platform/json/reader.h"
#include "platform/os/environment.h"
#include "src/app/app_state.h"
#include "src/app/update.h"
#include "tarn/states/handler_cx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Stop replies may finish a recording on disk: the recorder home lies
  // below a file, so every read of it finds nothing and every write fails
  // the same way, and nothing is left behind. Set here rather than in an
  // initialiser: afl's assembler instrumentation starts a fork server of its
  // own, without persistent mode, at the first instrumented code that runs
  // before the driver's, and every input then looks like a hang.
  static const bool home_set = [] {
    os::set_environment("RECORD_DAEMON_HOME", "/dev/null/morvex-fuzz-replies");
    return true;
  }();
  if (!home_set || size < 2) return 0;
  auto op = static_cast<morvex::DaemonOp>(data[0] % 14);
  std::uint8_t flags = data[1];
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

  morvex::AppState state(morvex::DaemonClient::spawn(true));
  // A history load already under way: a reply that would reload the
  // history starts no loader thread.
  auto [history_sender, history_receiver] = base::channel<morvex::HistoryBatch>();
  state.history_rx = std::move(history_receiver);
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
