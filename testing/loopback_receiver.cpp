/*
 * Accepts loopback connections on one background thread and treats each as manner_ says. Requests
 * that were read go into requests_ under mutex_, and wait_for() sleeps on arrived_ until enough
 * are there. The destructor wakes the thread through a pipe, joins it and only then closes the
 * descriptors.
 */
#include "testing/loopback_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testing {
namespace {

// How long one connection may take to deliver its request.
constexpr int kReadLimitMs = 5000;

// Gives 0 when the header is missing, so such a request ends at its blank line. The name must
// match exactly, case included; the number ends at the first character that is not a digit.
std::size_t body_length(const std::string& head) {
  const std::string name = "Content-Length: ";
  const std::size_t at = head.find(name);
  if (at == std::string::npos) return 0;
  return static_cast<std::size_t>(std::strtoull(head.c_str() + at + name.size(), nullptr, 10));
}

}  // namespace

LoopbackReceiver::LoopbackReceiver(Family family, Manner manner)
    : family_(family), manner_(manner) {
  const int domain = family == Family::V4 ? AF_INET : AF_INET6;
  listen_fd_ = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket");
  // Large enough for either family. The port stays 0, so the kernel picks a free one and
  // getsockname() writes it back here.
  sockaddr_storage storage{};
  socklen_t size = 0;
  if (family == Family::V4) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size = sizeof(sockaddr_in);
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
    size = sizeof(sockaddr_in6);
  }
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&storage), size) < 0 ||
      ::listen(listen_fd_, 16) < 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&storage), &size) < 0) {
    throw std::runtime_error("bind on the loopback");
  }
  port_ = ntohs(family == Family::V4 ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                     : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
  if (::pipe2(stop_pipe_, O_CLOEXEC) < 0) throw std::runtime_error("pipe");
  // Started last, because serve() uses the listening socket and the pipe at once.
  thread_ = std::thread([this] { serve(); });
}

// The byte in the pipe ends the endless poll in serve(). After the join no other thread uses the
// descriptors, so held_ needs no lock here.
LoopbackReceiver::~LoopbackReceiver() {
  (void)!::write(stop_pipe_[1], "x", 1);
  thread_.join();
  for (const int fd : held_)
    ::close(fd);
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string LoopbackReceiver::address() const {
  return family_ == Family::V4 ? "127.0.0.1" : "::1";
}

std::string LoopbackReceiver::endpoint() const {
  const std::string port = std::to_string(port_);
  return family_ == Family::V4 ? "127.0.0.1:" + port : "[::1]:" + port;
}

void LoopbackReceiver::serve() {
  for (;;) {
    pollfd watch[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(watch, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the listening socket, so a stop wins over connections still waiting.
    if (watch[1].revents != 0) return;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      // Counts every accepted connection, also those that never add to requests_ because they are
      // stalled or closed.
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    switch (manner_) {
      case Manner::Answer:
        // Runs on the accepting thread, so the next connection waits until this one is finished.
        read_request(fd);
        ::close(fd);
        break;
      case Manner::Stall: {
        // Keeping the descriptor open leaves the client waiting; the destructor closes it.
        std::lock_guard lock(mutex_);
        held_.push_back(fd);
        break;
      }
      case Manner::CloseAtOnce:
        ::close(fd);
        break;
    }
    arrived_.notify_all();
  }
}

void LoopbackReceiver::read_request(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    // Searches all bytes again, since the blank line may be split between two reads. With head_end
    // at 60 and a Content-Length of 5, the request is complete at 69 bytes. Only the head is
    // searched for the length, so text in the body cannot match.
    const std::size_t head_end = bytes.find("\r\n\r\n");
    if (head_end != std::string::npos &&
        bytes.size() >= head_end + 4 + body_length(bytes.substr(0, head_end))) {
      break;
    }
    pollfd watch{fd, POLLIN, 0};
    // The limit applies to each wait for more bytes and starts anew after every piece.
    if (::poll(&watch, 1, kReadLimitMs) <= 0) break;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // A timeout, a close or an error ends the reading, and what came so far is still answered and
    // kept.
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  // MSG_NOSIGNAL below keeps a client that has already left from ending the process with SIGPIPE.
  const std::string_view answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
  (void)!::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  // Stored after the answer is sent, so a client may have its reply before requests() shows the
  // request; wait_for() covers that gap.
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(bytes));
}

std::vector<std::string> LoopbackReceiver::wait_for(std::size_t count,
                                                    std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // When the limit passes first, the result holds fewer than `count` requests.
  arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
  return requests_;
}

std::vector<std::string> LoopbackReceiver::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

int LoopbackReceiver::connections() {
  std::lock_guard lock(mutex_);
  return connections_;
}

// The socket is bound but never listens, and it is closed before the port is returned. The port is
// not reserved, so another socket may take it later.
std::uint16_t LoopbackReceiver::refusing_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof v4;
  ::bind(fd, reinterpret_cast<sockaddr*>(&v4), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&v4), &size);
  ::close(fd);
  return ntohs(v4.sin_port);
}

}  // namespace testing
