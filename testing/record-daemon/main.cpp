// record-daemon for tests: serves the recorder's socket protocol.
//
//   record-daemon [--foreground] [--log-file PATH] [--requests-file PATH]
//
// RECORD_DAEMON_HOME chooses the data folder (<home>/data) and the socket
// "record-daemon-scratch"; without it the data folder lies below the XDG
// data home and the socket is "record-daemon". Without --foreground the
// program detaches from its terminal first. SIGTERM and SIGINT end it, as
// does the shutdown command. With --requests-file every request line it
// takes is appended to that file as it came, for tests to read back.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/utf8.h"
#include "platform/json/reader.h"
#include "platform/json/value.h"
#include "platform/os/line_reader.h"
#include "platform/os/local_socket.h"
#include "platform/os/xdg.h"
#include "testing/record-daemon/recorder.h"

namespace record_daemon {
namespace {

using namespace std::chrono_literals;

// Set by the signal handler and polled by the loop in run(), hence atomic.
std::atomic<bool> g_stop{false};

// Does no more than set the flag, as little else is allowed inside a signal handler; closing down
// is left to run().
void request_stop(int) {
  g_stop = true;
}

struct Options {
  bool foreground = false;
  std::optional<std::filesystem::path> log_file;
  std::optional<std::filesystem::path> requests_file;
};

// An unknown argument gives nullopt, and so does a path option in last place: "--log-file" with
// nothing after it fails the i + 1 < argc test and falls through to the else. A repeated path
// option keeps the last path.
std::optional<Options> parse_args(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--foreground") {
      options.foreground = true;
    } else if (arg == "--log-file" && i + 1 < argc) {
      options.log_file = argv[++i];
    } else if (arg == "--requests-file" && i + 1 < argc) {
      options.requests_file = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// An empty variable counts as unset. The data folder and the socket name both depend on this one
// test, so they switch together.
bool scratch() {
  const char* home = std::getenv("RECORD_DAEMON_HOME");
  return home != nullptr && home[0] != '\0';
}

// Gives nullopt only when there is no scratch home and no XDG data home either.
std::optional<std::filesystem::path> data_dir() {
  if (scratch()) return std::filesystem::path(std::getenv("RECORD_DAEMON_HOME")) / "data";
  if (auto data = os::data_home()) return *data / "Morvex" / "record-daemon" / "data";
  return std::nullopt;
}

// The recorder rolls its log by day: told "logs/daemon.log", it writes
// "logs/daemon.2026-03-14.log".
std::filesystem::path dated_log(const std::filesystem::path& file) {
  // The date is taken in UTC, so near midnight it can differ from the local day. run() asks for
  // the name once, when it opens the log.
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &parts);
  return file.parent_path() /
         fmt::format("{}.{}{}", file.stem().native(), date, file.extension().native());
}

// The reply line for one request line.
std::string answer(Recorder& recorder, const std::string& line) {
  // Text that does not parse becomes null, so broken JSON and JSON of another type share the error
  // reply below.
  json::Value request = json::parse(line).value_or(nullptr);
  json::Value reply = {{"request_id", ""}};
  if (!request.is_object()) {
    reply["success"] = false;
    reply["error"] = "the request is not a JSON object";
    return *json::write_compact(reply) + "\n";
  }
  if (request.contains("id")) reply["request_id"] = request["id"];
  // A command comes in two forms: "getStatus" gives that name and a null argument, while
  // {"removeAudioSource": {"id": "src-1"}} gives the key as name and the inner object as argument.
  // Anything else leaves the name empty, which the recorder rejects as unknown.
  json::Value command = request.value("command", json::Value());
  std::string name;
  json::Value argument;
  if (command.is_string()) {
    name = command.get<std::string>();
  } else if (command.is_object() && command.size() == 1) {
    name = command.begin().key();
    argument = command.begin().value();
  }
  // Points into request, which outlives the call; a null pointer means that no payload was sent,
  // as opposed to a payload of null.
  const json::Value* payload = request.contains("payload") ? &request["payload"] : nullptr;
  auto result = recorder.handle(name, argument, payload);
  reply["success"] = result.has_value();
  if (result) {
    // A null result stands for success with nothing to return, so the reply then has no "data"
    // key.
    if (!result->is_null()) reply["data"] = *result;
  } else {
    reply["error"] = base::utf8_lossy(result.error());
  }
  // Writing can fail when the data holds a file path whose bytes are not UTF-8. The data is then
  // dropped and the reply turned into an error, so that the client still gets an answer under its
  // request id.
  if (auto text = json::write_compact(reply)) return *text + "\n";
  reply.erase("data");
  reply["success"] = false;
  reply["error"] = "the reply is not valid UTF-8";
  return *json::write_compact(reply) + "\n";
}

// Serves one connection at a time, with one request line and one reply for each, until a signal or
// the shutdown command ends the loop. Returns the exit code of the program.
int run(const Options& options) {
  std::ofstream log_stream;
  if (options.log_file) {
    std::error_code ignored;
    std::filesystem::create_directories(options.log_file->parent_path(), ignored);
    log_stream.open(dated_log(*options.log_file), std::ios::app);
  }
  // Captures log_stream by reference; the recorder receives a copy of this lambda, so the stream
  // must be declared before the recorder and outlive it. Flushing each line lets a test read the
  // log while the program runs.
  auto log = [&](std::string_view text) {
    if (!log_stream.is_open()) return;
    log_stream << "\x1b[32mINFO\x1b[0m " << text << '\n';
    log_stream.flush();
  };

  auto data = data_dir();
  if (!data) {
    std::fputs("record-daemon: no data folder\n", stderr);
    return 1;
  }
  auto socket = os::local_socket_path(scratch() ? "record-daemon-scratch" : "record-daemon");
  auto listener = os::LocalListener::bind(socket, 16);
  if (!listener) {
    log("cannot listen: " + listener.error());
    std::fprintf(stderr, "record-daemon: %s\n", listener.error().c_str());
    return 1;
  }
  std::ofstream requests;
  if (options.requests_file) requests.open(*options.requests_file, std::ios::app);
  Recorder recorder(*data);
  recorder.log = log;
  log("listening on " + socket.native());

  while (!g_stop && !recorder.shutdown_requested()) {
    // The short wait bounds how long an idle loop takes to notice g_stop.
    auto stream = listener->accept(100ms);
    if (!stream) continue;
    os::LineReader reader(stream->fd(), 64 * 1024 * 1024);
    // The deadline keeps a client that connects and sends nothing from blocking the others for
    // good. A connection that yields no whole line is dropped without a reply.
    os::LineRead read = reader.read_line(std::chrono::steady_clock::now() + 5s);
    if (read.end != os::LineEnd::Line) continue;
    // Recorded and flushed before the answer goes out, so a client that has its reply can already
    // find the request in the file.
    if (requests.is_open()) {
      requests << read.line << '\n';
      requests.flush();
    }
    (void)stream->write_all(answer(recorder, read.line));
  }
  log("stopped");
  return 0;
}

}  // namespace
}  // namespace record_daemon

int main(int argc, char** argv) {
  using namespace record_daemon;
  auto options = parse_args(argc, argv);
  if (!options) {
    std::fputs("usage: record-daemon [--foreground] [--log-file PATH] [--requests-file PATH]\n",
               stderr);
    return 2;
  }
  // The 1 keeps the working directory, so relative paths in the options still hold; the 0 sends
  // the standard streams to /dev/null, so later messages on stderr are seen only with
  // --foreground.
  if (!options->foreground && daemon(1, 0) != 0) {
    std::perror("record-daemon: daemon");
    return 1;
  }
  // Installed before run(), so a signal during start-up is remembered in g_stop and the loop ends
  // before its first accept.
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // Without this, writing a reply to a client that has already closed its end would kill the
  // program instead of failing the write.
  signal(SIGPIPE, SIG_IGN);
  return run(*options);
}
