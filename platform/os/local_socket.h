#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "base/result.h"
#include "platform/os/fd.h"

namespace os {

// Local stream sockets stand in for named pipes. Both ends only talk to a
// peer that runs as the same user: the kernel's SO_PEERCRED tells who it is.

// The socket for the pipe named `name`: $XDG_RUNTIME_DIR/<name>, else
// /tmp/morvex-<uid>/<name>. Connecting to and listening on a socket in that
// fallback folder first makes sure of the folder (ensure_private_folder).
std::filesystem::path local_socket_path(std::string_view name);

// Creates `folder` with mode 0700 when it is missing; fails unless it is
// then a real folder (not a link), owned by us, with no group or other
// access. A folder that another user could have made first is never used.
base::Result<void> ensure_private_folder(const std::filesystem::path& folder);

// One connected end, non-blocking.
class LocalStream {
 public:
  explicit LocalStream(Fd fd) : fd_(std::move(fd)) {}

  int fd() const { return fd_.get(); }
  // The peer's process id as the kernel saw it at connect (SO_PEERCRED).
  std::optional<pid_t> peer_pid() const;

  // Writes every byte, waiting as long as the peer's buffer is full. A peer
  // that has gone fails with the system's description (no SIGPIPE).
  base::Result<void> write_all(std::string_view bytes) const;

 private:
  Fd fd_;
};

struct ConnectFailure {
  // The listener's backlog is full: every instance is in use.
  bool busy = false;
  std::string reason;
  // Nothing listens there: no socket file, or one whose listener has ended.
  bool absent = false;
};

// Connects to the socket at `path` without waiting. A listener of another
// user is refused.
std::expected<LocalStream, ConnectFailure> connect_local(const std::filesystem::path& path);

// The listening end. Its socket file is readable and writable by its owner
// only and is removed when the listener is dropped.
class LocalListener {
 public:
  // Fails when another listener answers at `path`; a stale socket file left
  // by a listener that died is replaced.
  static base::Result<LocalListener> bind(const std::filesystem::path& path, int backlog);

  LocalListener(LocalListener&&) noexcept = default;
  LocalListener& operator=(LocalListener&&) noexcept = default;
  ~LocalListener();

  // The next connection of our own user, or nothing when `timeout` passes
  // first. Connections of other users are closed unanswered.
  std::optional<LocalStream> accept(std::chrono::milliseconds timeout) const;

  const std::filesystem::path& path() const { return path_; }
  // Readable when a connection waits for accept (for a poll over many).
  int fd() const { return fd_.get(); }

 private:
  LocalListener(Fd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}

  Fd fd_;
  std::filesystem::path path_;
};

}  // namespace os
