#pragma once

// A D-Bus connection on sd-bus. A connection belongs to the thread that
// opened it: only that thread calls, sends, reads and dispatches on it.
// Every wait on a peer has a time limit, and everything a peer sends is
// read through checked calls whose failures are values.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace os::bus {

enum class BusKind : std::uint8_t {
  // DBUS_SESSION_BUS_ADDRESS
  Session,
  // DBUS_SYSTEM_BUS_ADDRESS, else the system bus's standard socket
  System,
};

// Our own calls and the bus open wait this long at most.
inline constexpr std::chrono::milliseconds kCallTimeout{2000};

// The session bus address that says there is none: a path no socket can
// have, so that a connect fails at once.
inline constexpr std::string_view kAbsentSessionBus = "unix:path=/dev/null/no-session-bus";

// With no session bus address and no bus at $XDG_RUNTIME_DIR/bus, libdbus
// (which the window system library's input method and screen saver code
// use) forks a helper to launch a bus of its own. In a process with threads
// that child can hang before it runs, and the window start with it; where it
// runs it leaves a stray bus behind. This names the bus as absent instead,
// so every D-Bus user of the process, and every program it starts, finds
// none at once. Called before any thread starts.
void mark_absent_session_bus();

// One message, to write (a call, a reply, a signal) or to read. Writing
// keeps the first failure and reports it when the message is sent; reading
// reports each failure: a peer that sends another type than the one asked
// for gets a clear error, never a stop.
class Message {
 public:
  Message() = default;
  explicit Message(sd_bus_message* adopted) : m_(adopted) {}
  Message(Message&& other) noexcept;
  Message& operator=(Message&& other) noexcept;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message();

  // An empty reply to `call`, to fill.
  static base::Result<Message> method_return(Message& call);

  [[nodiscard]] sd_bus_message* raw() const { return m_; }
  [[nodiscard]] bool valid() const { return m_ != nullptr; }

  // Header fields; empty when absent.
  [[nodiscard]] std::string_view sender() const;
  [[nodiscard]] std::string_view path() const;
  [[nodiscard]] std::string_view interface() const;
  [[nodiscard]] std::string_view member() const;
  [[nodiscard]] std::string_view signature() const;
  [[nodiscard]] bool is_method_call(std::string_view interface, std::string_view member) const;
  [[nodiscard]] bool is_signal(std::string_view interface, std::string_view member) const;

  // Writing. `type` of open is a container code: 'a', 'r' (struct), 'e'
  // (dict entry) or 'v'; `contents` its inner signature.
  Message& string(std::string_view value);
  Message& object_path(std::string_view value);
  Message& signature_value(std::string_view value);
  Message& boolean(bool value);
  Message& byte(std::uint8_t value);
  Message& i32(std::int32_t value);
  Message& u32(std::uint32_t value);
  Message& i64(std::int64_t value);
  Message& u64(std::uint64_t value);
  Message& f64(double value);
  Message& bytes(std::span<const std::uint8_t> value);
  // Passes a copy of the file descriptor `fd`.
  Message& unix_fd(int fd);
  Message& open(char type, const char* contents);
  Message& close();
  // Shorthands for a{sv} entries and variants.
  Message& variant_string(std::string_view value);
  Message& variant_bool(bool value);
  Message& variant_u32(std::uint32_t value);
  Message& variant_i32(std::int32_t value);
  Message& variant_f64(double value);
  Message& variant_object_path(std::string_view value);
  Message& variant_strings(std::span<const std::string> values);
  [[nodiscard]] const std::optional<std::string>& write_error() const { return write_error_; }

  // Reading, in order.
  base::Result<std::string> read_string();
  base::Result<std::string> read_object_path();
  base::Result<bool> read_boolean();
  base::Result<std::uint8_t> read_byte();
  base::Result<std::int32_t> read_i32();
  base::Result<std::uint32_t> read_u32();
  base::Result<std::uint64_t> read_u64();
  base::Result<double> read_f64();
  base::Result<std::vector<std::uint8_t>> read_bytes();
  base::Result<std::vector<std::string>> read_strings();
  // A file descriptor passed with the message, duplicated for the caller.
  base::Result<int> read_fd();
  // Enters a container of `type` whose contents are `contents` (nullptr:
  // any). False when the next item is something else or nothing.
  base::Result<bool> enter(char type, const char* contents);
  base::Result<void> exit();
  // The type code and contents of the next item; nothing at the end of
  // the current container.
  struct Peeked {
    char type = 0;
    std::string contents;
  };
  base::Result<std::optional<Peeked>> peek();
  base::Result<void> skip();
  // Goes back to the first item of the body.
  base::Result<void> rewind();

 private:
  void note(int r, std::string_view what);

  sd_bus_message* m_ = nullptr;
  std::optional<std::string> write_error_;
};

// A registration (match, exported object, pending call) that ends when
// dropped. It must be dropped on the connection's thread, before the
// connection.
class Slot {
 public:
  Slot() = default;
  explicit Slot(sd_bus_slot* adopted) : s_(adopted) {}
  Slot(Slot&& other) noexcept;
  Slot& operator=(Slot&& other) noexcept;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot();

 private:
  sd_bus_slot* s_ = nullptr;
};

// A D-Bus error to answer a call with.
struct CallError {
  std::string name;
  std::string message;
};

using CallAnswer = std::expected<Message, CallError>;
// What an exported object answers a method call with: a reply it built
// (`method_return`), an error, or nothing (the call is not for it: the bus
// answers that the method is unknown).
using CallHandler = std::function<std::optional<CallAnswer>(Message&)>;
using SignalHandler = std::function<void(Message&)>;

class Connection {
 public:
  // Opens the bus the environment names and waits for its Hello answer,
  // at most `timeout`.
  static base::Result<Connection> open(BusKind kind,
                                       std::chrono::milliseconds timeout = kCallTimeout);
  // Opens the bus at `address` (a D-Bus server address).
  static base::Result<Connection> open_address(const std::string& address,
                                               std::chrono::milliseconds timeout = kCallTimeout);

  // The server end of a direct link with one peer on the stream `fd`
  // (taken over), with no bus in between; the peer authenticates as a user
  // or anonymously.
  static base::Result<Connection> serve_peer(int fd);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  [[nodiscard]] std::string unique_name() const;

  base::Result<Message> new_call(const std::string& destination, const std::string& path,
                                 const std::string& interface, const std::string& member);
  base::Result<Message> new_signal(const std::string& path, const std::string& interface,
                                   const std::string& member);

  // Sends `call` and waits for its answer at most `timeout`. A D-Bus error
  // answer fails with "<error name>: <message>".
  base::Result<Message> call(Message& call, std::chrono::milliseconds timeout = kCallTimeout);
  // Queues a message without waiting; it leaves as the connection is
  // dispatched or flushed.
  base::Result<void> send(Message& message);

  // Signals that match; `sender` etc. are left out of the rule when empty.
  // The handler checks who sent what it reads. Registering waits for the
  // bus's answer (our call time limit).
  base::Result<Slot> match_signal(const std::string& sender, const std::string& path,
                                  const std::string& interface, const std::string& member,
                                  SignalHandler handler);
  // Serves method calls on `path` (and nothing below it).
  base::Result<Slot> add_object(const std::string& path, CallHandler handler);

  // Serves method calls on every path below `prefix` as well.
  base::Result<Slot> add_subtree(const std::string& prefix, CallHandler handler);

  // Takes a well-known name; fails unless we became its primary owner.
  base::Result<void> request_name(const std::string& name);
  base::Result<void> release_name(const std::string& name);
  // The unique name that owns `name` now, or nothing.
  base::Result<std::optional<std::string>> name_owner(const std::string& name);

  // For a thread's poll: the fd, the events to wait for, and the longest
  // wait before the connection needs dispatching again.
  [[nodiscard]] int fd() const;
  [[nodiscard]] short events() const;
  [[nodiscard]] std::optional<std::chrono::milliseconds> timeout() const;
  // Reads and handles everything already received; fails when the
  // connection has gone.
  base::Result<void> dispatch();
  // Handles what has arrived up to the next message that no match or
  // object takes, and hands that one back; nothing when all is handled.
  base::Result<std::optional<Message>> next_unhandled();
  // Writes queued messages out, waiting at most `timeout` for the peer.
  base::Result<void> flush(std::chrono::milliseconds timeout = kCallTimeout);
  [[nodiscard]] bool is_open() const;

  [[nodiscard]] sd_bus* raw() const { return bus_; }

 private:
  explicit Connection(sd_bus* adopted) : bus_(adopted) {}

  sd_bus* bus_ = nullptr;
};

// Waits until the connection or one of `extra_fds` has something to do,
// at most `max_wait`; the caller then dispatches.
void wait(const Connection& connection, std::span<const int> extra_fds,
          std::chrono::milliseconds max_wait);

// The error text of a failed sd-bus step: "<step>: <strerror>".
std::string errno_text(std::string_view step, int negative_errno);

}  // namespace os::bus
