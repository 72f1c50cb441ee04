/*
 * Connects processes of one user over Unix stream sockets. Client and server derive the same path
 * from local_socket_path; connect_local and LocalListener::bind then vet the folder if it is the
 * shared fallback, and both connect_local and accept check the peer's user before handing out a
 * LocalStream. The sockets are non-blocking, so write_all and accept try the call first and poll
 * only when it would block. bind uses connect_local as a probe to tell a live listener from a
 * stale socket file.
 */
#include "platform/os/local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/os/error.h"
#include "platform/os/xdg.h"

namespace os {
namespace {

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The path needs room for its closing zero byte: Linux's field has 108 bytes, so a path of 107
  // fits and one of 108 does not.
  if (text.empty() || text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

Fd new_socket() {
  // Close-on-exec keeps the socket out of programs this process starts.
  return Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

bool peer_is_own_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // A peer whose credentials cannot be read counts as another user. On the connecting side they
  // are those of the process that called listen.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == geteuid();
}

// The folder of the sockets when the system names no runtime folder.
std::filesystem::path fallback_socket_folder() {
  return std::filesystem::path("/tmp") / fmt::format("morvex-{}", geteuid());
}

// Sockets in the shared fallback folder are used only when that folder is
// ours alone, so no other user can have made it or put a socket there.
base::Result<void> check_socket_folder(const std::filesystem::path& socket) {
  std::filesystem::path folder = socket.parent_path();
  // Paths in other folders pass unchecked. For the fallback folder the check also creates it, even
  // when the caller only wants to connect.
  if (folder != fallback_socket_folder()) return {};
  return ensure_private_folder(folder);
}

}  // namespace

std::filesystem::path local_socket_path(std::string_view name) {
  if (auto runtime = runtime_dir()) return *runtime / name;
  return fallback_socket_folder() / name;
}

base::Result<void> ensure_private_folder(const std::filesystem::path& folder) {
  // Creating first and accepting EEXIST leaves no gap between a test and the creation; whatever is
  // there is then judged by the checks below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return base::err(fmt::format("{}: {}", folder.native(), error_text(errno)));
  }
  struct stat info {};
  // lstat does not follow a link, so a link to a folder fails the S_ISDIR test.
  if (::lstat(folder.c_str(), &info) != 0) {
    return base::err(fmt::format("{}: {}", folder.native(), error_text(errno)));
  }
  if (!S_ISDIR(info.st_mode)) return base::err(fmt::format("{} is not a folder", folder.native()));
  if (info.st_uid != geteuid()) {
    return base::err(fmt::format("{} belongs to another user", folder.native()));
  }
  // The mask covers the group and other bits: 0750 leaves 050 and is refused, 0700 leaves 0.
  if ((info.st_mode & 077) != 0) {
    return base::err(fmt::format("{} is open to other users", folder.native()));
  }
  return {};
}

std::optional<pid_t> LocalStream::peer_pid() const {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // The kernel reports 0 for a peer outside our process id namespace, which is no usable id.
  if (getsockopt(fd_.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      credentials.pid <= 0) {
    return std::nullopt;
  }
  return credentials.pid;
}

base::Result<void> LocalStream::write_all(std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      // send may take only part of the bytes; the rest goes in the next round.
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return base::err(error_text(errno));
    pollfd wait{fd_.get(), POLLOUT, 0};
    // Waits without a time limit. A hang-up also wakes poll, and the next send then reports it.
    if (::poll(&wait, 1, -1) < 0 && errno != EINTR) return base::err(error_text(errno));
  }
  return {};
}

std::expected<LocalStream, ConnectFailure> connect_local(const std::filesystem::path& path) {
  auto address = socket_address(path);
  if (!address) return std::unexpected(ConnectFailure{false, error_text(ENAMETOOLONG)});
  if (auto folder = check_socket_folder(path); !folder) {
    return std::unexpected(ConnectFailure{false, std::move(folder.error())});
  }
  Fd fd = new_socket();
  if (!fd.valid()) return std::unexpected(ConnectFailure{false, error_text(errno)});
  // A local stream connect completes or fails at once; a listener whose
  // backlog is full answers EAGAIN to a non-blocking socket.
  while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    if (errno == EINTR) continue;
    return std::unexpected(ConnectFailure{.busy = errno == EAGAIN,
                                          .reason = error_text(errno),
                                          .absent = errno == ENOENT || errno == ECONNREFUSED});
  }
  // The credentials exist only once connected, so the check stands here, before the caller can
  // send anything.
  if (!peer_is_own_user(fd.get())) {
    return std::unexpected(ConnectFailure{false, "the socket belongs to another user"});
  }
  return LocalStream(std::move(fd));
}

base::Result<LocalListener> LocalListener::bind(const std::filesystem::path& path, int backlog) {
  auto address = socket_address(path);
  if (!address) return base::err(fmt::format("{}: {}", path.native(), error_text(ENAMETOOLONG)));
  TRY(check_socket_folder(path));
  // A busy listener is alive too, so it also blocks the bind. A probe that connects is closed
  // again at once, which the other listener sees as a short connection.
  if (auto probe = connect_local(path); probe || probe.error().busy) {
    return base::err(fmt::format("{}: another listener answers", path.native()));
  }
  Fd fd = new_socket();
  if (!fd.valid()) return base::err(error_text(errno));
  // Only a socket file is replaced, never a file of another kind.
  struct stat existing {};
  // bind fails on a path that already exists, so the stale file has to go first.
  if (::lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) ::unlink(path.c_str());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return base::err(fmt::format("{}: {}", path.native(), error_text(errno)));
  }
  // Connecting needs write access to the socket file; the peer check on
  // accept covers the moment before the mode is narrowed.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), backlog) != 0) {
    // Saved because unlink may overwrite errno.
    int listen_error = errno;
    ::unlink(path.c_str());
    return base::err(fmt::format("{}: {}", path.native(), error_text(listen_error)));
  }
  return LocalListener(std::move(fd), path);
}

LocalListener::~LocalListener() {
  // A moved-from listener holds no descriptor and so leaves the file to the listener that took it
  // over.
  if (fd_.valid()) ::unlink(path_.c_str());
}

std::optional<LocalStream> LocalListener::accept(std::chrono::milliseconds timeout) const {
  // Fixed once, so that interrupted waits and refused clients do not extend the timeout.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Accepted sockets do not inherit these flags from the listener, so they are given again.
    Fd client(::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (client.valid()) {
      if (peer_is_own_user(client.get())) return LocalStream(std::move(client));
      continue;
    }
    // ECONNABORTED means that a client left before it was accepted, which says nothing against the
    // listener.
    if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) return std::nullopt;
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Tested after an accept attempt, so a timeout of zero still takes a connection that is
    // already waiting.
    if (left.count() <= 0) return std::nullopt;
    pollfd wait{fd_.get(), POLLIN, 0};
    ::poll(&wait, 1, static_cast<int>(left.count()));
  }
}

}  // namespace os
