#include "platform/os/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/os/error.h"

namespace os {
namespace {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t size = 0;
  int family = AF_UNSPEC;
};

base::Result<SocketAddress> socket_address(std::string_view address, std::uint16_t port) {
  const std::string text(address);
  SocketAddress out;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
  if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    out.size = sizeof(sockaddr_in);
    out.family = AF_INET;
    return out;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
  if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    out.size = sizeof(sockaddr_in6);
    out.family = AF_INET6;
    return out;
  }
  return base::err("not a numeric address: " + text);
}

base::Result<void> set_blocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return base::err(error_text(errno));
  const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  if (fcntl(fd, F_SETFL, wanted) < 0) return base::err(error_text(errno));
  return {};
}

// Waits for a non-blocking connect in progress, at most `limit`.
base::Result<void> finish_connect(int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return base::err("connect timed out");
    pollfd watch{fd, POLLOUT, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return base::err(error_text(errno));
    if (ready == 0) return base::err("connect timed out");
    int failure = 0;
    socklen_t size = sizeof failure;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) < 0) {
      return base::err(error_text(errno));
    }
    if (failure != 0) return base::err(error_text(failure));
    return {};
  }
}

}  // namespace

base::Result<TcpStream> TcpStream::connect(std::string_view address, std::uint16_t port,
                                           std::chrono::milliseconds limit) {
  const SocketAddress to = TRY(socket_address(address, port));
  Fd fd(::socket(to.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return base::err(error_text(errno));
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to.storage), to.size) < 0) {
    if (errno != EINPROGRESS) return base::err(error_text(errno));
    TRY(finish_connect(fd.get(), limit));
  }
  TRY(set_blocking(fd.get(), true));
  return TcpStream(std::move(fd));
}

base::Result<void> TcpStream::set_io_limits(std::chrono::milliseconds limit) const {
  timeval value{};
  value.tv_sec = static_cast<time_t>(limit.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  for (const int option : {SO_SNDTIMEO, SO_RCVTIMEO}) {
    if (setsockopt(fd_.get(), SOL_SOCKET, option, &value, sizeof value) < 0) {
      return base::err(error_text(errno));
    }
  }
  return {};
}

base::Result<void> TcpStream::send_all(std::string_view bytes) const {
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), INT_MAX);
    const ssize_t sent = ::send(fd_.get(), bytes.data(), piece, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return base::err(error_text(errno));
    if (sent == 0) return base::err("send moved no bytes");
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

base::Result<std::size_t> TcpStream::read_some(std::span<char> into) const {
  for (;;) {
    const ssize_t got = ::recv(fd_.get(), into.data(), into.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == ECONNRESET) return 0;
    if (got < 0) return base::err(error_text(errno));
    return static_cast<std::size_t>(got);
  }
}

}  // namespace os
