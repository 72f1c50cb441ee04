#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing {

// A raw TCP peer on the loopback for clients that post requests: it keeps
// every request's bytes (head and body, as far as Content-Length says).
class LoopbackReceiver {
 public:
  enum class Family : std::uint8_t { V4, V6 };
  enum class Manner : std::uint8_t {
    // Reads the request, answers 200 and closes.
    Answer,
    // Accepts and then neither reads nor answers until it is dropped.
    Stall,
    // Closes each connection as soon as it is accepted.
    CloseAtOnce,
  };

  explicit LoopbackReceiver(Family family = Family::V4, Manner manner = Manner::Answer);
  ~LoopbackReceiver();
  LoopbackReceiver(const LoopbackReceiver&) = delete;
  LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

  std::uint16_t port() const { return port_; }
  // "127.0.0.1" or "::1".
  std::string address() const;
  // "127.0.0.1:<port>" or "[::1]:<port>".
  std::string endpoint() const;

  // The requests so far, once at least `count` arrived or `limit` passed.
  std::vector<std::string> wait_for(std::size_t count, std::chrono::milliseconds limit);
  std::vector<std::string> requests();
  int connections();

  // A port on 127.0.0.1 where nothing listens (bound once, then released).
  static std::uint16_t refusing_port();

 private:
  void serve();
  void read_request(int fd);

  Family family_;
  Manner manner_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> requests_;
  std::vector<int> held_;
  int connections_ = 0;
  std::thread thread_;
};

}  // namespace testing
