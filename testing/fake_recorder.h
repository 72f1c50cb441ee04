#pragma once

// An in-test recorder: serves the recorder's socket protocol from a thread,
// with a handler per command and the faults a real recorder might show.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/json/value.h"
#include "platform/os/local_socket.h"

namespace testing {

// One request as the fake received it.
struct FakeRequest {
  // The line without its line feed.
  std::string line;
  // The parsed line; null when it did not parse.
  json::Value message;
  // "getStatus", "removeAudioSource", ...; empty when there was none.
  std::string command;
};

// What the fake does with one connection.
struct FakeAnswer {
  // Written as they are, after which the connection closes.
  std::string bytes;
  // Keeps the connection open and writes nothing: a recorder that hangs.
  bool hang = false;

  // {"request_id":..,"success":true,"data":..} and a line feed.
  static FakeAnswer data(const FakeRequest& request, const json::Value& data);
  // success true without a data key.
  static FakeAnswer no_data(const FakeRequest& request);
  // success false, with "error" when given.
  static FakeAnswer failure(const FakeRequest& request, std::optional<std::string> error);
  static FakeAnswer raw(std::string bytes) { return {std::move(bytes), false}; }
  // Closes the connection without a byte.
  static FakeAnswer close() { return {}; }
  static FakeAnswer never() { return {{}, true}; }
};

using FakeHandler = std::function<FakeAnswer(const FakeRequest&)>;

enum class FakeMode : std::uint8_t {
  // Reads each request line and answers through the handlers.
  serve,
  // Never accepts, with a full backlog: every connect is answered busy.
  busy,
  // Accepts and closes each connection before reading anything.
  hang_up,
};

class FakeRecorder {
 public:
  // Serves at `socket` until dropped. Commands without a handler get a
  // failure reply naming the command.
  explicit FakeRecorder(std::filesystem::path socket, FakeMode mode = FakeMode::serve);
  ~FakeRecorder();
  FakeRecorder(const FakeRecorder&) = delete;
  FakeRecorder& operator=(const FakeRecorder&) = delete;

  void on(const std::string& command, FakeHandler handler);
  // Answers every command the same way.
  void on_any(FakeHandler handler);

  // The requests received so far, in order.
  std::vector<FakeRequest> requests() const;

  const std::filesystem::path& socket() const { return socket_; }

 private:
  void serve(FakeMode mode);
  FakeAnswer answer(const FakeRequest& request);

  std::filesystem::path socket_;
  std::optional<os::LocalListener> listener_;
  std::vector<os::LocalStream> held_;
  mutable std::mutex mutex_;
  std::map<std::string, FakeHandler> handlers_;
  FakeHandler fallback_;
  std::vector<FakeRequest> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testing
