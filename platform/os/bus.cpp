/*
 * Wraps sd-bus in move-only owners for messages, handler registrations and connections, and turns
 * its negative errno returns into error results with readable text. Writing to a message is
 * chained and remembers the first failure, which is checked before the message is sent. Incoming
 * signals and calls reach their handlers only while the connection is being processed, so a
 * program has to keep waiting and then dispatching. A registration lasts as long as its Slot,
 * which also owns the handler.
 */
#include "platform/os/bus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "platform/os/environment.h"

namespace os::bus {
namespace {

// sd_bus_get_timeout gives this value when the bus has no deadline pending.
constexpr std::uint64_t kNoTimeout = UINT64_MAX;

// Negative durations become 0 before the cast; -1 ms would otherwise turn into an enormous
// unsigned wait. 1500 ms gives 1500000.
std::uint64_t usec(std::chrono::milliseconds d) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(d.count(), 0)) * 1000u;
}

// Uses the clock that sd_bus_get_timeout counts in, so the two can be subtracted, and changes to
// the wall clock do not move a deadline.
std::uint64_t monotonic_usec() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

// sd-bus wants NUL-terminated texts and has no place for a NUL inside one.
std::optional<std::string> c_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(text);
}

// Empty means "not given": a call then omits that header, and a signal match accepts anything
// there. The pointer is valid only while text is unchanged and alive.
const char* or_null(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

// A string_view must not be built from a null pointer, and sd-bus returns null for a header that a
// message lacks.
std::string_view view(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

// An error sent by the peer starts with its D-Bus error name, and name_owner relies on that
// prefix. Without a name the failure is local and r describes it.
std::string bus_error_text(const sd_bus_error& error, std::string_view step, int r) {
  if (error.name) return fmt::format("{}: {}", error.name, error.message ? error.message : "");
  return errno_text(step, r);
}

// Frees the name and message strings on each way out of the function that holds it; text taken
// from them has to be copied before then.
struct ErrorGuard {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~ErrorGuard() { sd_bus_error_free(&error); }
};

// Handler must be exactly the type allocated at registration, because the void pointer carries no
// type to check.
template <class Handler>
void delete_handler(void* userdata) {
  delete static_cast<Handler*>(userdata);
}

// sd-bus lends the message for the duration of the callback, so a reference is added for the
// Message, whose destructor releases one. Exceptions stop here because they must not pass through
// the C library's frames. Returning 0 lets other handlers see the same signal.
int on_signal(sd_bus_message* m, void* userdata, sd_bus_error*) {
  Message message(sd_bus_message_ref(m));
  try {
    (*static_cast<SignalHandler*>(userdata))(message);
  } catch (...) {
    // A handler that fails drops this one signal; the connection goes on.
  }
  return 0;
}

// Runs the handler and maps its three outcomes: no answer returns 0 and leaves the call to others,
// a message is sent as the reply, and an error becomes an error reply. Returning 1 tells sd-bus
// that the call is dealt with.
int on_method_call(sd_bus_message* m, void* userdata, sd_bus_error*) {
  Message call(sd_bus_message_ref(m));
  std::optional<CallAnswer> answer;
  try {
    answer = (*static_cast<CallHandler*>(userdata))(call);
  } catch (...) {
    // The caller gets an answer even when the handler throws, instead of waiting until its call
    // times out.
    answer = std::unexpected(CallError{"org.freedesktop.DBus.Error.Failed", "internal error"});
  }
  if (!answer) return 0;
  if (*answer) {
    if (answer->value().write_error()) {
      // A reply whose body failed to build is replaced by an error. The "%s" keeps percent signs
      // in the text from being read as format directives.
      sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.Failed", "%s",
                                 answer->value().write_error()->c_str());
      return 1;
    }
    sd_bus_send(sd_bus_message_get_bus(m), answer->value().raw(), nullptr);
    return 1;
  }
  // The error only borrows the two strings, so answer has to stay alive until the reply has been
  // made.
  sd_bus_error error =
      SD_BUS_ERROR_MAKE_CONST(answer->error().name.c_str(), answer->error().message.c_str());
  sd_bus_reply_method_error(m, &error);
  return 1;
}

}  // namespace

std::string errno_text(std::string_view step, int negative_errno) {
  // sd-bus reports failures as negative errno values, so the sign is turned back for strerror.
  // Callers that use plain system calls pass -errno.
  return fmt::format("{}: {}", step, std::strerror(-negative_errno));
}

// ---- Message ---------------------------------------------------------------

Message::Message(Message&& other) noexcept
    : m_(std::exchange(other.m_, nullptr)), write_error_(std::move(other.write_error_)) {}

Message& Message::operator=(Message&& other) noexcept {
  // Without this check a self-move would release the message and then keep using it. Releasing a
  // null pointer is allowed, so a moved-from target works too.
  if (this != &other) {
    sd_bus_message_unref(m_);
    m_ = std::exchange(other.m_, nullptr);
    write_error_ = std::move(other.write_error_);
  }
  return *this;
}

Message::~Message() {
  sd_bus_message_unref(m_);
}

// The reply takes its destination and serial from the call; the caller then appends the body.
base::Result<Message> Message::method_return(Message& call) {
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(call.m_, &reply);
  if (r < 0) return base::err(errno_text("new reply", r));
  return Message(reply);
}

// This view and those of the other header accessors point into the message and must not outlive
// it. An absent header reads as empty.
std::string_view Message::sender() const {
  return view(sd_bus_message_get_sender(m_));
}
std::string_view Message::path() const {
  return view(sd_bus_message_get_path(m_));
}
std::string_view Message::interface() const {
  return view(sd_bus_message_get_interface(m_));
}
std::string_view Message::member() const {
  return view(sd_bus_message_get_member(m_));
}
std::string_view Message::signature() const {
  // The 1 asks for the signature of the whole body rather than of the container being read.
  return view(sd_bus_message_get_signature(m_, 1));
}

bool Message::is_method_call(std::string_view interface_name, std::string_view member_name) const {
  auto i = c_text(interface_name);
  auto n = c_text(member_name);
  // An error from sd-bus is negative and counts as no match, as does a name with a NUL inside.
  return i && n && sd_bus_message_is_method_call(m_, i->c_str(), n->c_str()) > 0;
}

bool Message::is_signal(std::string_view interface_name, std::string_view member_name) const {
  auto i = c_text(interface_name);
  auto n = c_text(member_name);
  return i && n && sd_bus_message_is_signal(m_, i->c_str(), n->c_str()) > 0;
}

// Keeps the first failure only, since later ones are often its consequence. This lets a whole
// chain of writes run unchecked: Connection::call, Connection::send and on_method_call look at the
// stored error before sending.
void Message::note(int r, std::string_view what) {
  if (r < 0 && !write_error_) write_error_ = errno_text(fmt::format("write {}", what), r);
}

namespace {

// sd-bus reads through the address as many bytes as the type code implies, so T must have that
// exact width. A moved-from message gives -ENOTCONN.
template <class T>
int append_basic(sd_bus_message* m, char type, const T& value) {
  if (!m) return -ENOTCONN;
  return sd_bus_message_append_basic(m, type, &value);
}

// Text types take the character pointer itself, not its address, which is why they do not go
// through append_basic.
int append_text(sd_bus_message* m, char type, std::string_view value) {
  if (!m) return -ENOTCONN;
  auto text = c_text(value);
  if (!text) return -EINVAL;
  return sd_bus_message_append_basic(m, type, text->c_str());
}

}  // namespace

Message& Message::string(std::string_view value) {
  note(append_text(m_, 's', value), "string");
  return *this;
}
Message& Message::object_path(std::string_view value) {
  note(append_text(m_, 'o', value), "object path");
  return *this;
}
Message& Message::signature_value(std::string_view value) {
  note(append_text(m_, 'g', value), "signature");
  return *this;
}
Message& Message::boolean(bool value) {
  // D-Bus booleans are passed to sd-bus as int; the address of a one-byte bool would be read past
  // its end.
  int v = value ? 1 : 0;
  note(append_basic(m_, 'b', v), "boolean");
  return *this;
}
Message& Message::byte(std::uint8_t value) {
  note(append_basic(m_, 'y', value), "byte");
  return *this;
}
Message& Message::i32(std::int32_t value) {
  note(append_basic(m_, 'i', value), "int32");
  return *this;
}
Message& Message::u32(std::uint32_t value) {
  note(append_basic(m_, 'u', value), "uint32");
  return *this;
}
Message& Message::i64(std::int64_t value) {
  note(append_basic(m_, 'x', value), "int64");
  return *this;
}
Message& Message::f64(double value) {
  note(append_basic(m_, 'd', value), "double");
  return *this;
}
Message& Message::u64(std::uint64_t value) {
  note(append_basic(m_, 't', value), "uint64");
  return *this;
}
Message& Message::bytes(std::span<const std::uint8_t> value) {
  note(m_ ? sd_bus_message_append_array(m_, 'y', value.data(), value.size()) : -ENOTCONN, "bytes");
  return *this;
}
// sd-bus duplicates the descriptor while appending, so the caller still owns fd and must close it.
Message& Message::unix_fd(int fd) {
  note(append_basic(m_, 'h', fd), "fd");
  return *this;
}
// contents is the signature of what goes inside, such as "s" for an array of strings. Each open
// needs its own close, innermost first.
Message& Message::open(char type, const char* contents) {
  note(m_ ? sd_bus_message_open_container(m_, type, contents) : -ENOTCONN, "container");
  return *this;
}
Message& Message::close() {
  note(m_ ? sd_bus_message_close_container(m_) : -ENOTCONN, "container end");
  return *this;
}
Message& Message::variant_string(std::string_view value) {
  return open('v', "s").string(value).close();
}
Message& Message::variant_bool(bool value) {
  return open('v', "b").boolean(value).close();
}
Message& Message::variant_u32(std::uint32_t value) {
  return open('v', "u").u32(value).close();
}
Message& Message::variant_f64(double value) {
  return open('v', "d").f64(value).close();
}
Message& Message::variant_i32(std::int32_t value) {
  return open('v', "i").i32(value).close();
}
Message& Message::variant_object_path(std::string_view value) {
  return open('v', "o").object_path(value).close();
}
Message& Message::variant_strings(std::span<const std::string> values) {
  // Two containers are opened, the variant declaring "as" and the array within it, hence the two
  // closes below. An empty span still writes a typed, empty array.
  open('v', "as").open('a', "s");
  for (const std::string& value : values)
    string(value);
  return close().close();
}

namespace {

// 0 from sd-bus means the current container ended before the value.
base::Result<void> read_result(int r, std::string_view what) {
  if (r < 0) return base::err(errno_text(fmt::format("read {}", what), r));
  if (r == 0) return base::err(fmt::format("read {}: missing", what));
  return {};
}

template <class T>
base::Result<T> read_basic(sd_bus_message* m, char type, std::string_view what) {
  // As with writing, T has to match the width sd-bus stores for the type code: int for 'b' and
  // 'h', const char* for texts.
  T value{};
  TRY(read_result(m ? sd_bus_message_read_basic(m, type, &value) : -ENOTCONN, what));
  return value;
}

}  // namespace

// sd-bus hands out a pointer into the message, so the text is copied to let the result outlive it.
base::Result<std::string> Message::read_string() {
  const char* text = TRY(read_basic<const char*>(m_, 's', "string"));
  return std::string(view(text));
}
base::Result<std::string> Message::read_object_path() {
  const char* text = TRY(read_basic<const char*>(m_, 'o', "object path"));
  return std::string(view(text));
}
base::Result<bool> Message::read_boolean() {
  return TRY(read_basic<int>(m_, 'b', "boolean")) != 0;
}
base::Result<std::uint8_t> Message::read_byte() {
  return read_basic<std::uint8_t>(m_, 'y', "byte");
}
base::Result<std::int32_t> Message::read_i32() {
  return read_basic<std::int32_t>(m_, 'i', "int32");
}
base::Result<std::uint32_t> Message::read_u32() {
  return read_basic<std::uint32_t>(m_, 'u', "uint32");
}
base::Result<std::uint64_t> Message::read_u64() {
  return read_basic<std::uint64_t>(m_, 't', "uint64");
}
base::Result<double> Message::read_f64() {
  return read_basic<double>(m_, 'd', "double");
}

base::Result<std::vector<std::uint8_t>> Message::read_bytes() {
  const void* data = nullptr;
  std::size_t size = 0;
  int r = m_ ? sd_bus_message_read_array(m_, 'y', &data, &size) : -ENOTCONN;
  if (r < 0) return base::err(errno_text("read bytes", r));
  const auto* begin = static_cast<const std::uint8_t*>(data);
  // data stays null when sd-bus supplies no array, so a missing array gives an empty vector here,
  // not the "missing" error of the basic reads.
  if (!begin) return std::vector<std::uint8_t>{};
  return std::vector<std::uint8_t>(begin, begin + size);
}

// Enters the array, reads until peek finds nothing more, then leaves it so that the next read
// continues after the array. An empty array gives an empty vector; no array at all is an error.
base::Result<std::vector<std::string>> Message::read_strings() {
  if (!TRY(enter('a', "s"))) return base::err("read strings: missing");
  std::vector<std::string> out;
  while (TRY(peek())) {
    out.push_back(TRY(read_string()));
  }
  TRY(exit());
  return out;
}

base::Result<int> Message::read_fd() {
  const int fd = TRY(read_basic<int>(m_, 'h', "fd"));
  // The descriptor that was read belongs to the message and is closed with it, so the caller
  // receives a duplicate and must close that. The minimum of 3 keeps it off the standard streams,
  // and it is not inherited across exec.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (own < 0) return base::err(errno_text("read fd", -errno));
  return own;
}

// False means that nothing is left at this level; a value of another type is an error.
base::Result<bool> Message::enter(char type, const char* contents) {
  int r = m_ ? sd_bus_message_enter_container(m_, type, contents) : -ENOTCONN;
  if (r < 0) return base::err(errno_text(fmt::format("read container '{}'", type), r));
  return r > 0;
}

// sd-bus refuses to leave a container with unread elements, so read or skip all of them first.
base::Result<void> Message::exit() {
  int r = m_ ? sd_bus_message_exit_container(m_) : -ENOTCONN;
  if (r < 0) return base::err(errno_text("leave container", r));
  return {};
}

// An empty optional marks the end of the current container, which makes this the loop condition
// for reading arrays. The read position does not move.
base::Result<std::optional<Message::Peeked>> Message::peek() {
  char type = 0;
  const char* contents = nullptr;
  int r = m_ ? sd_bus_message_peek_type(m_, &type, &contents) : -ENOTCONN;
  if (r < 0) return base::err(errno_text("peek", r));
  if (r == 0) return std::optional<Peeked>();
  return std::optional<Peeked>(Peeked{type, std::string(view(contents))});
}

base::Result<void> Message::skip() {
  // Null in place of a signature skips one complete element, a container with all its contents
  // included.
  int r = m_ ? sd_bus_message_skip(m_, nullptr) : -ENOTCONN;
  if (r < 0) return base::err(errno_text("skip", r));
  return {};
}

base::Result<void> Message::rewind() {
  // The 1 goes back to the start of the whole message; 0 would only restart the current container.
  int r = m_ ? sd_bus_message_rewind(m_, 1) : -ENOTCONN;
  if (r < 0) return base::err(errno_text("rewind", r));
  return {};
}

// ---- Slot ------------------------------------------------------------------

Slot::Slot(Slot&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}

Slot& Slot::operator=(Slot&& other) noexcept {
  if (this != &other) {
    // Ends the registration held so far, together with its handler, before taking over the other
    // one.
    sd_bus_slot_unref(s_);
    s_ = std::exchange(other.s_, nullptr);
  }
  return *this;
}

// Dropping the slot unregisters the handler and triggers the destroy callback that deletes it.
// Whoever wants the handler to keep running has to keep the Slot.
Slot::~Slot() {
  sd_bus_slot_unref(s_);
}

// ---- Connection ------------------------------------------------------------

void mark_absent_session_bus() {
  // Leaves the environment alone if an address is already set or if the user bus socket exists,
  // for example /run/user/1000/bus for a runtime directory of /run/user/1000. Otherwise it stores
  // a marker that Connection::open recognises.
  const std::optional<std::string> address = environment_value("DBUS_SESSION_BUS_ADDRESS");
  if (address && !address->empty()) return;
  if (const std::optional<std::string> runtime = environment_value("XDG_RUNTIME_DIR")) {
    struct stat found {};
    const std::string user_bus = *runtime + "/bus";
    // The path must be a socket; a plain file or directory of that name does not count.
    if (::stat(user_bus.c_str(), &found) == 0 && S_ISSOCK(found.st_mode)) return;
  }
  set_environment("DBUS_SESSION_BUS_ADDRESS", std::string(kAbsentSessionBus));
}

base::Result<Connection> Connection::open(BusKind kind, std::chrono::milliseconds timeout) {
  const char* variable =
      kind == BusKind::Session ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS";
  const std::optional<std::string> address = environment_value(variable);
  // The marker from mark_absent_session_bus is treated like an unset variable, so it is never
  // tried as an address.
  const bool absent = kind == BusKind::Session && address == kAbsentSessionBus;
  if (address && !address->empty() && !absent) return open_address(*address, timeout);
  // Only the system bus has a fixed place to fall back on; a session bus without an address is an
  // error.
  if (kind == BusKind::System)
    return open_address("unix:path=/run/dbus/system_bus_socket", timeout);
  return base::err(fmt::format("{} is not set", variable));
}

base::Result<Connection> Connection::open_address(const std::string& address,
                                                  std::chrono::milliseconds timeout) {
  sd_bus* raw = nullptr;
  int r = sd_bus_new(&raw);
  if (r < 0) return base::err(errno_text("bus", r));
  // Takes ownership before anything else can fail, so each early return below also releases the
  // bus.
  Connection connection(raw);
  if ((r = sd_bus_set_address(raw, address.c_str())) < 0)
    return base::err(errno_text("bus address", r));
  // Makes sd-bus send Hello, by which the bus assigns a unique name. Like the other settings here
  // it has to precede sd_bus_start.
  if ((r = sd_bus_set_bus_client(raw, 1)) < 0) return base::err(errno_text("bus client", r));
  if ((r = sd_bus_set_method_call_timeout(raw, usec(kCallTimeout))) < 0)
    return base::err(errno_text("bus timeout", r));
  if ((r = sd_bus_start(raw)) < 0) return base::err(errno_text("bus connect", r));
  // sd-bus would wait for the Hello answer without a bound of ours.
  const std::uint64_t deadline = monotonic_usec() + usec(timeout);
  while ((r = sd_bus_is_ready(raw)) == 0) {
    r = sd_bus_process(raw, nullptr);
    if (r < 0) return base::err(errno_text("bus hello", r));
    // A positive result means progress, and more may be ready at once; only an idle bus goes on to
    // wait.
    if (r > 0) continue;
    const std::uint64_t now = monotonic_usec();
    // Tested before the subtraction below, which would wrap around for a deadline already past.
    // With a timeout of 0 the first idle round ends here.
    if (now >= deadline) return base::err("bus hello: no answer in time");
    r = sd_bus_wait(raw, deadline - now);
    if (r < 0) return base::err(errno_text("bus hello", r));
  }
  if (r < 0) return base::err(errno_text("bus hello", r));
  return connection;
}

// Takes over fd in every case: it is closed here until sd_bus_set_fd succeeds, and from then on it
// belongs to the bus.
base::Result<Connection> Connection::serve_peer(int fd) {
  sd_bus* raw = nullptr;
  int r = sd_bus_new(&raw);
  if (r < 0) {
    ::close(fd);
    return base::err(errno_text("bus", r));
  }
  Connection connection(raw);
  if ((r = sd_bus_set_fd(raw, fd, fd)) < 0) {
    ::close(fd);
    return base::err(errno_text("bus fd", r));
  }
  // A server has to present an id of its own during authentication; a random one is made for each
  // connection.
  sd_id128_t id{};
  if ((r = sd_id128_randomize(&id)) < 0) return base::err(errno_text("bus id", r));
  if ((r = sd_bus_set_server(raw, 1, id)) < 0) return base::err(errno_text("bus server", r));
  if ((r = sd_bus_set_anonymous(raw, 1)) < 0) return base::err(errno_text("bus anonymous", r));
  // Returns without waiting for the peer; the handshake completes as the connection is processed.
  if ((r = sd_bus_start(raw)) < 0) return base::err(errno_text("bus start", r));
  return connection;
}

Connection::Connection(Connection&& other) noexcept : bus_(std::exchange(other.bus_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (bus_) sd_bus_close_unref(bus_);
    bus_ = std::exchange(other.bus_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  // Closing never waits for a peer; what is still queued is dropped.
  if (bus_) sd_bus_close_unref(bus_);
}

std::string Connection::unique_name() const {
  const char* name = nullptr;
  // A connection without a unique name gives an empty string.
  if (sd_bus_get_unique_name(bus_, &name) < 0) return {};
  return std::string(view(name));
}

base::Result<Message> Connection::new_call(const std::string& destination, const std::string& path,
                                           const std::string& interface,
                                           const std::string& member) {
  sd_bus_message* m = nullptr;
  // An empty destination or interface is left out of the message, whereas path and member are
  // passed on as they are.
  int r = sd_bus_message_new_method_call(bus_, &m, or_null(destination), path.c_str(),
                                         or_null(interface), member.c_str());
  if (r < 0) return base::err(errno_text(fmt::format("call {}", member), r));
  return Message(m);
}

base::Result<Message> Connection::new_signal(const std::string& path, const std::string& interface,
                                             const std::string& member) {
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_signal(bus_, &m, path.c_str(), interface.c_str(), member.c_str());
  if (r < 0) return base::err(errno_text(fmt::format("signal {}", member), r));
  return Message(m);
}

// Blocks until the reply, an error or the timeout. Other messages that arrive meanwhile are
// queued, so handlers do not run inside the call but at the next dispatch.
base::Result<Message> Connection::call(Message& call, std::chrono::milliseconds timeout) {
  if (call.write_error()) return base::err(*call.write_error());
  ErrorGuard error;
  sd_bus_message* reply = nullptr;
  // A timeout of 0 or below is passed as 0, which sd-bus takes as the connection's default, set to
  // kCallTimeout by open_address.
  int r = sd_bus_call(bus_, call.raw(), usec(timeout), &error.error, &reply);
  if (r < 0) return base::err(bus_error_text(error.error, call.member(), r));
  return Message(reply);
}

// Does not wait for the peer: what the socket cannot take at once stays queued until the
// connection is processed again. The null cookie means that no reply is expected.
base::Result<void> Connection::send(Message& message) {
  if (message.write_error()) return base::err(*message.write_error());
  int r = sd_bus_send(bus_, message.raw(), nullptr);
  if (r < 0) return base::err(errno_text(fmt::format("send {}", message.member()), r));
  return {};
}

base::Result<Slot> Connection::match_signal(const std::string& sender, const std::string& path,
                                            const std::string& interface, const std::string& member,
                                            SignalHandler handler) {
  // sd-bus keeps only a raw pointer, so the handler lives on the heap, at an address that stays
  // the same when the Slot is moved.
  auto* owned = new SignalHandler(std::move(handler));
  sd_bus_slot* slot = nullptr;
  int r = sd_bus_match_signal(bus_, &slot, or_null(sender), or_null(path), or_null(interface),
                              or_null(member), on_signal, owned);
  if (r < 0) {
    // The destroy callback is not in place yet, so a failed registration has to delete the handler
    // itself.
    delete owned;
    return base::err(errno_text(fmt::format("match {}", member), r));
  }
  // From here on the slot owns the handler; deleting it elsewhere as well would free it twice.
  sd_bus_slot_set_destroy_callback(slot, delete_handler<SignalHandler>);
  return Slot(slot);
}

base::Result<Slot> Connection::add_object(const std::string& path, CallHandler handler) {
  auto* owned = new CallHandler(std::move(handler));
  sd_bus_slot* slot = nullptr;
  // Serves exactly this path; add_subtree covers the paths below as well.
  int r = sd_bus_add_object(bus_, &slot, path.c_str(), on_method_call, owned);
  if (r < 0) {
    delete owned;
    return base::err(errno_text(fmt::format("object {}", path), r));
  }
  sd_bus_slot_set_destroy_callback(slot, delete_handler<CallHandler>);
  return Slot(slot);
}

base::Result<Slot> Connection::add_subtree(const std::string& prefix, CallHandler handler) {
  auto* owned = new CallHandler(std::move(handler));
  sd_bus_slot* slot = nullptr;
  // A fallback receives calls for the prefix and for every path under it, so the handler has to
  // look at the message's path to tell objects apart.
  int r = sd_bus_add_fallback(bus_, &slot, prefix.c_str(), on_method_call, owned);
  if (r < 0) {
    delete owned;
    return base::err(errno_text(fmt::format("subtree {}", prefix), r));
  }
  sd_bus_slot_set_destroy_callback(slot, delete_handler<CallHandler>);
  return Slot(slot);
}

base::Result<void> Connection::request_name(const std::string& name) {
  // With flags 0 the request neither queues for the name nor replaces its owner, so a name held by
  // another connection is an error.
  int r = sd_bus_request_name(bus_, name.c_str(), 0);
  if (r < 0) return base::err(errno_text(fmt::format("request name {}", name), r));
  return {};
}

base::Result<void> Connection::release_name(const std::string& name) {
  int r = sd_bus_release_name(bus_, name.c_str());
  if (r < 0) return base::err(errno_text(fmt::format("release name {}", name), r));
  return {};
}

// Separates three outcomes: the owner's unique name, an empty optional when nobody owns the name,
// and an error when the question itself failed.
base::Result<std::optional<std::string>> Connection::name_owner(const std::string& name) {
  Message ask = TRY(new_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetNameOwner"));
  // The result needs no check: a failed write is stored in ask and returned by call.
  ask.string(name);
  auto reply = call(ask);
  if (!reply) {
    // Works because bus_error_text puts the D-Bus error name first; changing that format would
    // turn an unowned name into an error.
    if (reply.error().starts_with("org.freedesktop.DBus.Error.NameHasNoOwner"))
      return std::optional<std::string>();
    return base::err(reply.error());
  }
  return std::optional<std::string>(TRY(reply->read_string()));
}

int Connection::fd() const {
  return sd_bus_get_fd(bus_);
}

short Connection::events() const {
  int r = sd_bus_get_events(bus_);
  // On failure no events are requested, although poll still reports errors and hang-ups.
  return static_cast<short>(r < 0 ? 0 : r);
}

// Turns sd-bus's absolute deadline into time remaining. Empty means there is none, or that it
// could not be read.
std::optional<std::chrono::milliseconds> Connection::timeout() const {
  std::uint64_t at = 0;
  if (sd_bus_get_timeout(bus_, &at) < 0 || at == kNoTimeout) return std::nullopt;
  const std::uint64_t now = monotonic_usec();
  if (at <= now) return std::chrono::milliseconds(0);
  // Rounds up: 1 µs left gives 1 ms and 1500 µs gives 2 ms. Rounding down would make a poll return
  // just before the deadline and spin until it passed.
  return std::chrono::milliseconds((at - now + 999) / 1000);
}

// sd_bus_process handles one step per call, so it repeats until nothing is left to do. Signal and
// call handlers run in here, on the caller's thread.
base::Result<void> Connection::dispatch() {
  for (;;) {
    int r = sd_bus_process(bus_, nullptr);
    if (r < 0) return base::err(errno_text("bus", r));
    if (r == 0) return {};
  }
}

// Like dispatch, but stops at the first message that no handler took and passes its reference to
// the caller. Call it again until it returns empty, since more may be queued.
base::Result<std::optional<Message>> Connection::next_unhandled() {
  for (;;) {
    sd_bus_message* m = nullptr;
    int r = sd_bus_process(bus_, &m);
    if (r < 0) return base::err(errno_text("bus", r));
    if (m) return std::optional<Message>(Message(m));
    if (r == 0) return std::optional<Message>();
  }
}

// Use before dropping a connection whose last messages matter, as closing discards what is still
// queued. Handlers may run meanwhile, because each round dispatches.
base::Result<void> Connection::flush(std::chrono::milliseconds timeout) {
  const std::uint64_t deadline = monotonic_usec() + usec(timeout);
  for (;;) {
    TRY(dispatch());
    // sd-bus asks for POLLOUT only while it has something to write, so its absence means the queue
    // is empty.
    if ((events() & POLLOUT) == 0) return {};
    const std::uint64_t now = monotonic_usec();
    if (now >= deadline) return base::err("bus: the peer took nothing in time");
    pollfd p{fd(), events(), 0};
    ::poll(&p, 1, static_cast<int>((deadline - now + 999) / 1000));
  }
}

bool Connection::is_open() const {
  // False for a moved-from connection too.
  return bus_ && sd_bus_is_open(bus_) > 0;
}

// Sleeps until the bus or an extra descriptor is ready, or the time is up. It processes nothing
// and does not tell which of these happened, so the caller dispatches and checks its own
// descriptors afterwards.
void wait(const Connection& connection, std::span<const int> extra_fds,
          std::chrono::milliseconds max_wait) {
  std::vector<pollfd> fds;
  fds.push_back(pollfd{connection.fd(), connection.events(), 0});
  for (int fd : extra_fds)
    fds.push_back(pollfd{fd, POLLIN, 0});
  std::chrono::milliseconds limit = max_wait;
  // The earlier limit wins: with max_wait 200 ms and a bus deadline in 50 ms, poll gets 50. A
  // negative limit is raised to 0 below, because poll would take it as waiting forever.
  if (auto bus_limit = connection.timeout()) limit = std::min(limit, *bus_limit);
  ::poll(fds.data(), fds.size(), static_cast<int>(std::max<std::int64_t>(limit.count(), 0)));
}

}  // namespace os::bus
