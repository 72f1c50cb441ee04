#include "tarn/app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/thread_name.h"
#include "platform/os/local_socket.h"
#include "platform/os/process_list.h"
#include "platform/os/random.h"
#include "tarn/app/instance_pipe_name.h"
#include "tarn/runtime/open_url/instance_message.h"
#include "tarn/window/launch_forwarding.h"

namespace tarn {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr int kTries = 8;
constexpr auto kPassWindow = std::chrono::seconds(5);
constexpr auto kQuitWait = std::chrono::seconds(10);
constexpr auto kFirstPassBudget = milliseconds(50);
constexpr auto kLaterPassBudget = milliseconds(1000);
constexpr auto kServerRead = milliseconds(2000);
constexpr auto kServerAnswer = milliseconds(1000);
constexpr auto kRetryPause = milliseconds(10);

milliseconds left_until(Clock::time_point deadline) {
  return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(deadline - Clock::now()));
}

bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, static_cast<int>(left_until(deadline).count()));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

// Every byte of `bytes`, or false when the peer takes them too slowly.
bool send_within(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    if (!wait_for(fd, POLLOUT, deadline)) return false;
  }
  return true;
}

std::optional<char> read_byte_within(int fd, Clock::time_point deadline) {
  for (;;) {
    char byte = 0;
    ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) return std::nullopt;
    if (errno == EINTR) continue;
    if (errno != EAGAIN || !wait_for(fd, POLLIN, deadline)) return std::nullopt;
  }
}

std::optional<std::uint64_t> unsigned_env(const char* name) {
  const char* text = std::getenv(name);
  if (!text) return std::nullopt;
  std::string_view digits(text);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// ---- Server ---------------------------------------------------------------

// A connection whose message is still coming. Each has its own read limit,
// so an idle client costs a slot, never the next client's turn.
struct PendingClient {
  os::LocalStream stream;
  std::string bytes;
  Clock::time_point deadline;
  Clock::time_point last_heard;
};

// More connections than this and the one idle the longest is dropped: a
// peer that opens connections without end cannot take the process's files.
constexpr std::size_t kMostPendingClients = 256;

void answer_and_act(const os::LocalStream& client, InstanceMessage message) {
  if (const milliseconds hold = instance_hold(); hold.count() > 0)
    std::this_thread::sleep_for(hold);
  if (message.wants_answer) {
    const bool running = launch_quit_running();
    if (!send_within(client.fd(), running ? "A" : "Q", Clock::now() + kServerAnswer)) {
      std::fprintf(stderr,
                   "tarn-instance: a launch gave up before it read its answer (write failed, "
                   "error %d); not acted on\n",
                   errno);
      return;
    }
    if (!running) return;
  }
  const bool acted = act_on_launch(std::move(message.args));
  if (instance_hold().count() > 0) {
    std::fprintf(
        stderr, "tarn-instance: %s\n",
        acted ? "acted on a launch" : "a launch asked again after it was acted on; skipped");
  }
}

// Reads what the client has sent; a message is complete, rejected, or more
// is needed (nothing).
std::optional<InstanceRead> read_available(PendingClient& client) {
  std::array<char, 4096> buffer{};
  for (;;) {
    ssize_t n = ::read(client.stream.fd(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return std::nullopt;
    const bool ended = n <= 0;
    if (n > 0) client.bytes.append(buffer.data(), static_cast<std::size_t>(n));
    client.last_heard = Clock::now();
    InstanceRead read = read_instance_message(client.bytes, ended);
    if (!std::holds_alternative<instance_read::NeedMore>(read)) return read;
  }
}

void admit(std::vector<PendingClient>& clients, os::LocalStream stream) {
  if (clients.size() >= kMostPendingClients) {
    auto idlest = std::ranges::min_element(clients, {}, &PendingClient::last_heard);
    clients.erase(idlest);
  }
  const Clock::time_point now = Clock::now();
  clients.push_back(PendingClient{std::move(stream), {}, now + kServerRead, now});
}

// The poll's time limit: the nearest client deadline, else a minute.
int poll_timeout(const std::vector<PendingClient>& clients) {
  Clock::time_point nearest = Clock::now() + milliseconds(60000);
  for (const PendingClient& client : clients)
    nearest = std::min(nearest, client.deadline);
  return static_cast<int>(left_until(nearest).count());
}

// Every accepted connection is read as its bytes come, so a real launch is
// answered at once whatever idle clients hold open.
void serve_instance_socket(os::LocalListener listener) {
  base::set_thread_name("tarn-instance");
  std::vector<PendingClient> clients;
  std::vector<pollfd> watched;
  for (;;) {
    watched.assign(1, pollfd{listener.fd(), POLLIN, 0});
    for (const PendingClient& client : clients)
      watched.push_back(pollfd{client.stream.fd(), POLLIN, 0});
    if (::poll(watched.data(), watched.size(), poll_timeout(clients)) < 0 && errno != EINTR)
      std::this_thread::sleep_for(kRetryPause);
    std::vector<PendingClient> still;
    still.reserve(clients.size());
    for (std::size_t i = 0; i < clients.size(); ++i) {
      PendingClient& client = clients[i];
      if (watched[i + 1].revents != 0) {
        if (std::optional<InstanceRead> read = read_available(client)) {
          if (auto* message = std::get_if<InstanceMessage>(&*read))
            answer_and_act(client.stream, std::move(*message));
          continue;
        }
      }
      if (Clock::now() < client.deadline) still.push_back(std::move(client));
    }
    clients = std::move(still);
    if (watched[0].revents != 0) {
      while (std::optional<os::LocalStream> stream = listener.accept(milliseconds(0)))
        admit(clients, std::move(*stream));
    }
  }
}

// The lock stays held for the process's life: its end frees the name.
bool become_primary(const std::filesystem::path& socket) {
  auto listener = os::LocalListener::bind(socket, 16);
  if (!listener) return false;
  try {
    std::thread(serve_instance_socket, std::move(*listener)).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// ---- Client ---------------------------------------------------------------

enum class Answer : std::uint8_t { Accepted, Quitting, None };

enum class Reach : std::uint8_t {
  // An answer came, or none within the pass's budget.
  Answered,
  // The lock's holder has no listener yet, or no longer.
  Absent,
  // Every connection stayed taken for the whole budget.
  Busy,
  // Another user's socket, or one we cannot reach at all.
  Unreachable,
};

struct HandOver {
  Reach reach = Reach::Unreachable;
  Answer answer = Answer::None;
  // The primary, as the kernel saw it connect.
  std::optional<pid_t> primary;
};

// Connecting, sending and reading the answer share the pass's budget; a
// full backlog is retried within it.
HandOver hand_over(const std::filesystem::path& socket, Clock::time_point deadline) {
  auto stream = os::connect_local(socket);
  while (!stream && stream.error().busy && Clock::now() < deadline) {
    std::this_thread::sleep_for(kRetryPause);
    stream = os::connect_local(socket);
  }
  if (!stream) {
    const os::ConnectFailure& failure = stream.error();
    const Reach reach =
        failure.busy ? Reach::Busy : (failure.absent ? Reach::Absent : Reach::Unreachable);
    return HandOver{reach, Answer::None, std::nullopt};
  }
  HandOver out{Reach::Answered, Answer::None, stream->peer_pid()};
  if (!send_within(stream->fd(), write_instance_message(os::process_arguments(), launch_id()),
                   deadline))
    return out;
  std::optional<char> answer = read_byte_within(stream->fd(), deadline);
  if (answer == 'A') out.answer = Answer::Accepted;
  if (answer == 'Q') out.answer = Answer::Quitting;
  return out;
}

bool process_alive(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool try_lock(int fd) {
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool wait_for_lock(int fd, Clock::time_point deadline) {
  while (!try_lock(fd)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
  return true;
}

// A process never waits for itself.
bool wait_for_end(pid_t pid, Clock::time_point deadline) {
  while (pid != ::getpid() && process_alive(pid)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
  return true;
}

enum class TryOutcome : std::uint8_t { Primary, HandedOver, Alone, Next };

enum class PassOutcome : std::uint8_t {
  Primary,
  HandedOver,
  Alone,
  Next,
  // Back to the lock, within the same pass.
  Again,
  // No answer from a known primary.
  EndPass,
};

// A quitting primary frees the name when it ends, within 10 s. One still
// alive then holds this name for good: the next one is tried.
PassOutcome wait_for_quitting(const std::filesystem::path& socket, int lock_fd,
                              std::optional<pid_t> primary) {
  const Clock::time_point deadline = Clock::now() + kQuitWait;
  if (wait_for_lock(lock_fd, deadline) && (!primary || wait_for_end(*primary, deadline)))
    return become_primary(socket) ? PassOutcome::Primary : PassOutcome::Alone;
  if (primary && process_alive(*primary)) return PassOutcome::Next;
  return PassOutcome::Again;
}

// One pass: the lock, else a hand-over to its holder within `budget`.
PassOutcome pass(const std::filesystem::path& socket, int lock_fd, milliseconds budget,
                 Clock::time_point file_deadline) {
  if (try_lock(lock_fd)) return become_primary(socket) ? PassOutcome::Primary : PassOutcome::Alone;
  if (errno != EWOULDBLOCK) return PassOutcome::Alone;
  const HandOver handed = hand_over(socket, Clock::now() + budget);
  switch (handed.reach) {
    case Reach::Absent:
      // The holder is starting or ending; both pass soon.
      if (Clock::now() >= file_deadline) return PassOutcome::Alone;
      std::this_thread::sleep_for(kRetryPause);
      return PassOutcome::Again;
    case Reach::Busy:
      return PassOutcome::EndPass;
    case Reach::Unreachable:
      return PassOutcome::Next;
    case Reach::Answered:
      break;
  }
  if (handed.primary && !process_alive(*handed.primary)) return PassOutcome::Next;
  switch (handed.answer) {
    case Answer::Accepted:
      return PassOutcome::HandedOver;
    case Answer::Quitting:
      return wait_for_quitting(socket, lock_fd, handed.primary);
    case Answer::None:
      break;
  }
  // Without the primary's id nothing tells a slow primary from a stranger.
  return handed.primary ? PassOutcome::EndPass : PassOutcome::Next;
}

// The first pass gives the primary 50 ms, later ones 1 s each, for 5 s
// after the first pass that got no answer.
TryOutcome try_name(const std::filesystem::path& socket) {
  std::filesystem::path lock_path = socket;
  lock_path += ".lock";
  if (socket.parent_path() != std::filesystem::path() &&
      !std::filesystem::is_directory(socket.parent_path())) {
    if (!os::ensure_private_folder(socket.parent_path())) return TryOutcome::Alone;
  }
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return TryOutcome::Alone;
  const Clock::time_point file_deadline = Clock::now() + kPassWindow;
  std::optional<Clock::time_point> retry_deadline;
  milliseconds budget = kFirstPassBudget;
  for (;;) {
    const PassOutcome outcome = pass(socket, fd, budget, file_deadline);
    if (outcome == PassOutcome::Again) continue;
    if (outcome == PassOutcome::EndPass) {
      if (!retry_deadline) retry_deadline = Clock::now() + kPassWindow;
      budget = kLaterPassBudget;
      if (Clock::now() < *retry_deadline) continue;
    }
    // The primary keeps its lock for the process's life.
    if (outcome == PassOutcome::Primary) return TryOutcome::Primary;
    ::close(fd);
    switch (outcome) {
      case PassOutcome::HandedOver:
        return TryOutcome::HandedOver;
      case PassOutcome::Alone:
        return TryOutcome::Alone;
      default:
        return TryOutcome::Next;
    }
  }
}

}  // namespace

std::filesystem::path instance_socket_path(std::string_view key, int attempt) {
  std::string name = "tarn-instance-";
  pipe_name_part(key, name);
  if (attempt >= 1) name += fmt::format("-{}", attempt);
  return os::local_socket_path(name);
}

const std::string& launch_id() {
  static const std::string id = [] {
    std::array<std::byte, 16> bytes{};
    os::random_bytes(bytes);
    std::string text;
    for (std::byte b : bytes)
      text += fmt::format("{:02x}", static_cast<unsigned>(b));
    return text;
  }();
  return id;
}

std::optional<pid_t> instance_handed_by() {
  std::optional<std::uint64_t> pid = unsigned_env("TARN_INSTANCE_HANDED");
  if (!pid || *pid == 0 || *pid > UINT32_MAX || *pid > static_cast<std::uint64_t>(INT32_MAX))
    return std::nullopt;
  if (static_cast<pid_t>(*pid) == ::getpid()) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

milliseconds instance_hold() {
  static const milliseconds hold = [] {
    if (!std::getenv("TARN_DIRS_ROOT")) return milliseconds(0);
    std::optional<std::uint64_t> ms = unsigned_env("TARN_INSTANCE_HOLD_MS");
    if (!ms || *ms > 3600000) return milliseconds(0);
    return milliseconds(static_cast<std::int64_t>(*ms));
  }();
  return hold;
}

bool single_instance_or_hand_over(std::string_view key) {
  // A process started for a launch handed over during a quit waits for the
  // old instance to end before it takes the name.
  if (std::optional<pid_t> handed = instance_handed_by()) {
    (void)wait_for_end(*handed, Clock::now() + kQuitWait);
  }
  for (int attempt = 0; attempt < kTries; ++attempt) {
    switch (try_name(instance_socket_path(key, attempt))) {
      case TryOutcome::Primary:
      case TryOutcome::Alone:
        return true;
      case TryOutcome::HandedOver:
        return false;
      case TryOutcome::Next:
        break;
    }
  }
  return true;
}

}  // namespace tarn
