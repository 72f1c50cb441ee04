/*
 * Asks the desktop portal over D-Bus for a file or folder, on a separate thread so that the caller
 * is not held up while the user chooses. `file_dialog_open` starts the thread, `ask_portal` sends
 * the request and follows it to its Response signal, and the result is left in a RunningDialog
 * shared by thread and slot. `file_dialog_poll` picks it up, joins the thread and delivers.
 * Closing, destroying or assigning over a slot goes through `release`, which tells the thread to
 * stop, and the thread then asks the portal to close the dialog.
 */
#include "tarn/file_dialog/file_dialog.h"

#include <poll.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "base/thread_name.h"
#include "platform/os/bus.h"
#include "platform/os/random.h"
#include "platform/os/waker.h"

namespace tarn::file_dialog {

using std::chrono::milliseconds;

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// The bus may have to start the portal first.
constexpr milliseconds kOpenTimeout{10000};
// Picking a folder is the FileChooser's `directory` option, new in version 3.
constexpr std::uint32_t kFolderVersion = 3;
constexpr auto kJoinLimit = milliseconds(1000);

// Returns -1 for a character that is no hex digit, which `local_path_of_uri` uses as its test.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The thread's side and the slot's side of one dialog.
struct RunningDialog {
  // The slot's side sets `stop` and then wakes the thread; the thread's side fills `result` and
  // `ended` under `mutex`. Both sides hold the record by shared pointer, so a detached thread can
  // still write to it. `thread` must be joined or detached before the record goes, since
  // destroying a joinable `std::thread` ends the program.
  os::Waker stop_waker;
  std::atomic<bool> stop = false;
  std::mutex mutex;
  std::optional<FileDialogResult> result;
  bool ended = false;
  std::condition_variable ended_cv;
  std::thread thread;
};

namespace {

struct PortalAnswer {
  std::uint32_t code = 0;
  std::vector<std::string> uris;
};

// Gives "tarn" and 16 hex digits, characters that are all allowed in a D-Bus object path, where
// the token ends up.
std::string handle_token() {
  std::array<std::byte, 8> bytes{};
  os::random_bytes(bytes);
  std::string token = "tarn";
  for (std::byte b : bytes)
    token += fmt::format("{:02x}", static_cast<unsigned>(b));
  return token;
}

// The portal names a request's object after the caller and its token.
std::string request_path(const std::string& unique_name, const std::string& token) {
  // The caller ":1.42" becomes "1_42", because a path element may hold neither colon nor dot.
  std::string sender = unique_name.starts_with(':') ? unique_name.substr(1) : unique_name;
  for (char& c : sender)
    if (c == '.') c = '_';
  return fmt::format("{}/request/{}/{}", kPortalPath, sender, token);
}

base::Result<std::uint32_t> file_chooser_version(os::bus::Connection& bus) {
  auto call = TRY(bus.new_call(kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get"));
  call.string(kFileChooser).string("version");
  auto reply = TRY(bus.call(call));
  // A property arrives wrapped in a variant, which has to be entered before its number can be
  // read.
  if (!TRY(reply.enter('v', "u"))) return base::err("the portal's version is not a number");
  return reply.read_u32();
}

// A bare extension such as "png" becomes "*.png"; a pattern that already has a star, such as
// "IMG_*", stays as it is.
std::string glob_of(const std::string& pattern) {
  return pattern.find('*') == std::string::npos ? "*." + pattern : pattern;
}

// Builds the a{sv} dictionary that ends both the open and the save call. Each `open` needs its own
// `close`, innermost first, so an entry that opens a variant by hand closes twice, once for the
// variant and once for the entry.
void write_options(os::bus::Message& call, const PendingFileDialog& pending,
                   const std::string& token) {
  const FileDialogRequest& request = pending.request;
  call.open('a', "{sv}");
  call.open('e', "sv").string("handle_token").variant_string(token).close();
  call.open('e', "sv").string("modal").variant_bool(true).close();
  if (pending.kind == FileDialogKind::Folder)
    call.open('e', "sv").string("directory").variant_bool(true).close();
  if (!request.start_dir.empty()) {
    // A byte string with its NUL, as the portal takes paths.
    const std::string folder = request.start_dir.string();
    std::vector<std::uint8_t> bytes(folder.begin(), folder.end());
    bytes.push_back(0);
    call.open('e', "sv").string("current_folder").open('v', "ay").bytes(bytes).close().close();
  }
  if (!request.filters.empty() && pending.kind != FileDialogKind::Folder) {
    call.open('e', "sv").string("filters").open('v', "a(sa(us))").open('a', "(sa(us))");
    for (const FileDialogFilter& filter : request.filters) {
      call.open('r', "sa(us)").string(filter.name).open('a', "(us)");
      // The 0 marks the string as a glob pattern in the portal's filter format.
      for (const std::string& pattern : filter.patterns)
        call.open('r', "us").u32(0).string(glob_of(pattern)).close();
      // Closes the pattern array and the filter's struct; the three closes after the loop end the
      // filter array, its variant and the dictionary entry.
      call.close().close();
    }
    call.close().close().close();
  }
  if (pending.kind == FileDialogKind::Save && pending.request.file_name)
    call.open('e', "sv").string("current_name").variant_string(*pending.request.file_name).close();
  call.close();
}

// The signal carries the response code and then a dictionary. Entries other than a string list
// under "uris" are skipped, and each entry must be left again before the next can be seen.
base::Result<PortalAnswer> read_response(os::bus::Message& signal) {
  PortalAnswer answer{TRY(signal.read_u32()), {}};
  if (!TRY(signal.enter('a', "{sv}"))) return answer;
  while (TRY(signal.peek())) {
    TRY(signal.enter('e', "sv"));
    std::string key = TRY(signal.read_string());
    if (key == "uris" && TRY(signal.enter('v', "as"))) {
      answer.uris = TRY(signal.read_strings());
      TRY(signal.exit());
    } else {
      TRY(signal.skip());
    }
    TRY(signal.exit());
  }
  return answer;
}

// Code 0 is success, 1 means the user cancelled, and any other code is a failure. Only the first
// file counts, even if the portal names several.
FileDialogResult result_of(const PortalAnswer& answer) {
  if (answer.code == 1) return FileDialogCancelled{};
  if (answer.code != 0) return FileDialogFailed{fmt::format("the portal answered {}", answer.code)};
  if (answer.uris.empty()) return FileDialogFailed{"the portal answered no file"};
  std::optional<std::string> path = local_path_of_uri(answer.uris.front());
  if (!path) return FileDialogFailed{"not a local file: " + answer.uris.front()};
  return std::filesystem::path(*path);
}

}  // namespace

base::Result<FileDialogResult> read_portal_response(os::bus::Message& signal) {
  return result_of(TRY(read_response(signal)));
}

namespace {

// Follows the request until the portal answers or the slot is released;
// nothing when released (its dialog is closed).
base::Result<std::optional<FileDialogResult>> ask_portal(RunningDialog& run,
                                                         const PendingFileDialog& pending,
                                                         std::optional<std::uint32_t> parent) {
  os::bus::Connection bus = TRY(os::bus::Connection::open(os::bus::BusKind::Session));
  if (pending.kind == FileDialogKind::Folder) {
    const std::uint32_t version = TRY(file_chooser_version(bus));
    if (version < kFolderVersion) {
      return std::optional<FileDialogResult>(FileDialogFailed{
          fmt::format("the portal's file chooser is version {}; picking a folder needs version {}",
                      version, kFolderVersion)});
    }
  }
  const std::string token = handle_token();
  std::string portal;
  std::optional<base::Result<FileDialogResult>> answer;
  // Captures `portal` and `answer` by reference; `portal` stays empty until the reply below tells
  // who took the request. Once there is an answer, later signals are ignored.
  auto on_response = [&](os::bus::Message& signal) {
    // Only the portal that took the request answers it.
    if (portal.empty() || signal.sender() != portal || answer) return;
    answer = read_portal_response(signal);
  };
  // Declared after the bus and the captured variables, so on every return the subscriptions are
  // destroyed before what they refer to.
  std::vector<os::bus::Slot> slots;
  const std::string expected = request_path(bus.unique_name(), token);
  // Subscribed before the call, so that no answer can come first.
  slots.push_back(TRY(bus.match_signal("", expected, kRequest, "Response", on_response)));

  // A folder goes through OpenFile as well; the "directory" option makes the difference.
  auto call = TRY(bus.new_call(kPortal, kPortalPath, kFileChooser,
                               pending.kind == FileDialogKind::Save ? "SaveFile" : "OpenFile"));
  // The window id is written in hex without a prefix of its own: 0x3a00007 becomes "x11:3a00007".
  call.string(parent ? fmt::format("x11:{:x}", *parent) : std::string())
      .string(pending.request.title);
  write_options(call, pending, token);
  auto reply = TRY(bus.call(call, kOpenTimeout));
  const std::string handle = TRY(reply.read_object_path());
  portal = std::string(reply.sender());
  // Portals before version 0.9 choose the path themselves.
  if (handle != expected)
    slots.push_back(TRY(bus.match_signal("", handle, kRequest, "Response", on_response)));

  const int stop_fd = run.stop_waker.fd();
  // Each wait ends on bus traffic, on the stop waker or after 60 s, and then the loop goes round
  // again, so the user has no time limit. The answer is tested between dispatch and wait, as
  // otherwise one just received could sit there until the wait ran out.
  while (!answer && !run.stop) {
    TRY(bus.dispatch());
    if (answer) break;
    os::bus::wait(bus, std::span<const int>(&stop_fd, 1), milliseconds(60000));
    run.stop_waker.drain();
  }
  // Without an answer the loop can only have ended through `stop`. The portal still shows the
  // dialog then, so it is told to close it, and the flush gets the message out before the
  // connection goes.
  if (!answer) {
    auto close = TRY(bus.new_call(portal, handle, kRequest, "Close"));
    TRY(bus.send(close));
    (void)bus.flush(milliseconds(200));
    return std::optional<FileDialogResult>();
  }
  return std::optional<FileDialogResult>(TRY(std::move(*answer)));
}

void dialog_thread_main(std::shared_ptr<RunningDialog> run, PendingFileDialog pending,
                        std::optional<std::uint32_t> parent, std::function<void()> waker) {
  base::set_thread_name("tarn-file-dialog");
  auto asked = ask_portal(*run, pending, parent);
  // True for an error and for a result, false only when the slot was released; in that case nobody
  // is left to be told.
  const bool answered = !asked || *asked;
  {
    std::lock_guard lock(run->mutex);
    if (answered)
      run->result = asked ? std::move(**asked) : FileDialogResult(FileDialogFailed{asked.error()});
    run->ended = true;
    run->ended_cv.notify_all();
  }
  // Called after the lock is dropped and the result stored, so whoever is woken can take the mutex
  // and find it.
  if (answered && waker) waker();
}

// A thread inside one of its bounded bus steps is given 1 s to see the
// stop; past that it is left to end by itself, owning its record.
void release(std::shared_ptr<RunningDialog> run) {
  if (!run) return;
  // The flag is set before the wake, so a thread that wakes up sees it when it tests its loop
  // condition.
  run->stop = true;
  run->stop_waker.wake();
  std::unique_lock lock(run->mutex);
  // The predicate also covers a thread that ended before this wait began, whose notification is
  // long past.
  const bool ended = run->ended_cv.wait_for(lock, kJoinLimit, [&] { return run->ended; });
  lock.unlock();
  if (ended) {
    run->thread.join();
  } else {
    run->thread.detach();
  }
}

}  // namespace

std::optional<std::string> local_path_of_uri(std::string_view uri) {
  constexpr std::string_view kFile = "file://";
  if (!uri.starts_with(kFile)) return std::nullopt;
  std::string_view rest = uri.substr(kFile.size());
  if (rest.starts_with("localhost/")) rest.remove_prefix(std::string_view("localhost").size());
  if (!rest.starts_with('/')) return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands, so "/100%" comes
    // through unchanged.
    if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 &&
        hex_value(rest[i + 2]) >= 0) {
      // Works byte by byte: "%41" is 4 * 16 + 1 = 65, the letter A, and a multi-byte UTF-8
      // character comes together from its escapes.
      path += static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // A NUL cannot be part of a path.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

FileDialogSlot::FileDialogSlot(std::function<void()> waker) : waker_(std::move(waker)) {}
FileDialogSlot::FileDialogSlot(FileDialogSlot&&) noexcept = default;
// The running dialog is released first, which can block for up to the join limit. Merely dropping
// its pointer would leave the thread unstopped and its `std::thread` joinable.
FileDialogSlot& FileDialogSlot::operator=(FileDialogSlot&& other) noexcept {
  if (this != &other) {
    release(std::move(running_));
    waker_ = std::move(other.waker_);
    target_ = other.target_;
    running_ = std::move(other.running_);
  }
  return *this;
}

FileDialogSlot::~FileDialogSlot() {
  release(std::move(running_));
}

// Returns whether a result was delivered, not whether a dialog was opened: after a normal start it
// is usually false. The window and the slot are tested before `take_request`, so a request is not
// taken while it cannot be served.
bool file_dialog_open(FileDialogSlot& slot,
                      const std::function<std::optional<PendingFileDialog>()>& take_request,
                      std::optional<std::uint32_t> parent_xid, const DeliverFileDialog& deliver) {
  if (!parent_xid || slot.running_) return false;
  std::optional<PendingFileDialog> pending = take_request();
  if (!pending) return false;
  auto run = std::make_shared<RunningDialog>();
  slot.target_ = pending->target;
  try {
    run->thread =
        std::thread([run, pending = std::move(*pending), parent_xid, waker = slot.waker_] {
          dialog_thread_main(run, pending, parent_xid, waker);
        });
  } catch (const std::system_error& e) {
    // A thread that cannot be started is reported as a failed dialog, and `running_` stays empty,
    // so the slot can be used again.
    deliver(slot.target_, FileDialogFailed{e.what()});
    return true;
  }
  slot.running_ = std::move(run);
  return file_dialog_poll(slot, deliver);
}

void file_dialog_close(FileDialogSlot& slot) {
  release(std::move(slot.running_));
}

bool file_dialog_poll(FileDialogSlot& slot, const DeliverFileDialog& deliver) {
  if (!slot.running_) return false;
  std::optional<FileDialogResult> result;
  {
    // The lock ends with this block, before the record and its mutex may be destroyed below.
    std::lock_guard lock(slot.running_->mutex);
    result = std::move(slot.running_->result);
  }
  if (!result) return false;
  // The result is stored near the thread's end, with just the waker call after it, so this join
  // does not wait for the user.
  slot.running_->thread.join();
  // Emptied before delivery, so that `deliver` finds the slot free for another dialog.
  slot.running_.reset();
  deliver(slot.target_, std::move(*result));
  return true;
}

}  // namespace tarn::file_dialog
