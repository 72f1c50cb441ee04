/*
 * Serves line-based JSON requests on a local socket, one connection at a time and one request per
 * connection. serve() accepts, reads a line, has parse_request pull out the command, and passes it
 * to answer(), which records the request and picks a handler. The FakeAnswer that comes back is
 * either written before the connection closes or keeps the connection open in silence. Handlers
 * and recorded requests are shared with the test's thread under mutex_.
 */
#include "testing/fake_recorder.h"

#include <chrono>

#include "base/fatal.h"
#include "base/thread_name.h"
#include "platform/json/reader.h"
#include "platform/os/line_reader.h"

namespace testing {
namespace {

using namespace std::chrono_literals;

// Echoes the request's id so that the client can match the reply; a request without one gets an
// empty string. A reply that cannot be written as JSON goes out as a bare line feed.
std::string reply_line(const FakeRequest& request, json::Value reply) {
  reply["request_id"] = request.message.is_object() && request.message.contains("id")
                            ? request.message["id"]
                            : json::Value("");
  return json::write_compact(reply).value_or("") + "\n";
}

FakeRequest parse_request(std::string line) {
  FakeRequest request;
  // Parsed before the line is moved away on the next statement.
  request.message = json::parse(line).value_or(nullptr);
  request.line = std::move(line);
  if (!request.message.is_object()) return request;
  auto command = request.message.find("command");
  if (command == request.message.end()) return request;
  if (command->is_string()) {
    request.command = command->get<std::string>();
  } else if (command->is_object() && !command->empty()) {
    // A command with arguments is an object keyed by its name:
    // {"command":{"removeAudioSource":{}}} gives "removeAudioSource", as {"command":"getStatus"}
    // gives "getStatus".
    request.command = command->begin().key();
  }
  return request;
}

}  // namespace

FakeAnswer FakeAnswer::data(const FakeRequest& request, const json::Value& data) {
  return raw(reply_line(request, {{"success", true}, {"data", data}}));
}

FakeAnswer FakeAnswer::no_data(const FakeRequest& request) {
  return raw(reply_line(request, {{"success", true}}));
}

FakeAnswer FakeAnswer::failure(const FakeRequest& request, std::optional<std::string> error) {
  json::Value reply = {{"success", false}};
  if (error) reply["error"] = *error;
  return raw(reply_line(request, std::move(reply)));
}

FakeRecorder::FakeRecorder(std::filesystem::path socket, FakeMode mode)
    : socket_(std::move(socket)) {
  // Bound here rather than on the thread, so a client can connect as soon as the constructor
  // returns.
  auto listener = os::LocalListener::bind(socket_, mode == FakeMode::busy ? 0 : 16);
  if (!listener) base::fatal("fake recorder: " + listener.error());
  listener_.emplace(std::move(*listener));
  if (mode != FakeMode::busy) {
    thread_ = std::thread([this, mode] { serve(mode); });
    return;
  }
  // With a backlog of 0 the kernel queues one connection; the next is busy.
  auto queued = os::connect_local(socket_);
  if (!queued) base::fatal("fake recorder: " + queued.error().reason);
  // Kept open so that the connection goes on filling the queue. This mode starts no thread, hence
  // the joinable test in the destructor.
  held_.push_back(std::move(*queued));
}

FakeRecorder::~FakeRecorder() {
  // Set before the connection below, so that serve() sees it when accept returns. If that
  // connection fails, the wait still ends at accept's 1 s limit.
  stop_ = true;
  // A connection of our own wakes the server from its wait at once.
  if (thread_.joinable()) {
    (void)os::connect_local(socket_);
    thread_.join();
  }
}

void FakeRecorder::on(const std::string& command, FakeHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_[command] = std::move(handler);
}

void FakeRecorder::on_any(FakeHandler handler) {
  std::lock_guard lock(mutex_);
  // Used when no handler is set for the command; one given to on() still wins.
  fallback_ = std::move(handler);
}

std::vector<FakeRequest> FakeRecorder::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

FakeAnswer FakeRecorder::answer(const FakeRequest& request) {
  FakeHandler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    auto found = handlers_.find(request.command);
    // Copied so that it runs without the lock: a handler may then call on() or requests() on this
    // recorder without a deadlock.
    handler = found != handlers_.end() ? found->second : fallback_;
  }
  if (handler) return handler(request);
  return FakeAnswer::failure(request, "unknown command " + request.command);
}

void FakeRecorder::serve(FakeMode mode) {
  base::set_thread_name("fake-recorder");
  while (!stop_) {
    auto stream = listener_->accept(1s);
    // Going round the loop drops the accepted stream, which closes it; that is all hang_up mode
    // does.
    if (!stream || stop_ || mode == FakeMode::hang_up) continue;
    os::LineReader reader(stream->fd(), 64 * 1024 * 1024);
    os::LineRead read = reader.read_line(std::chrono::steady_clock::now() + 2s);
    // No full line within 2 s, or an early end, closes the connection with nothing recorded or
    // answered.
    if (read.end != os::LineEnd::Line) continue;
    FakeAnswer reply = answer(parse_request(std::move(read.line)));
    if (reply.hang) {
      // Held until the recorder is destroyed, so the client sees neither bytes nor an end.
      held_.push_back(std::move(*stream));
      continue;
    }
    (void)stream->write_all(reply.bytes);
  }
}

}  // namespace testing
