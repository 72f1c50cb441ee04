#pragma once

// The messages that travel to the clipboard thread and back.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/channel.h"
#include "tarn/states/clipboard_content.h"

namespace tarn {

namespace paste_request {
// A paste into the editor with this key (or the focused one).
struct ForEditor {
  std::optional<std::string> key;
  PasteMode mode = PasteMode::Plain;
};
// A read for a handler's callback; always reads every format.
struct ById {
  std::uint64_t id = 0;
};
}  // namespace paste_request

using PasteRequest = std::variant<paste_request::ForEditor, paste_request::ById>;

[[nodiscard]] PasteMode paste_request_mode(const PasteRequest& request);

struct PasteReply {
  PasteContent content;
  PasteRequest request;
};

using SharedWake = std::shared_ptr<const std::function<void()>>;

// A window's wake words: the flag is set before the function is called.
struct WakeWords {
  std::shared_ptr<std::atomic<bool>> flag;
  SharedWake wake;
};

void notify_window(const WakeWords& words);

namespace clipboard {

namespace job {
struct Shutdown {};
struct Write {
  ClipboardContent content;
  std::optional<WakeWords> wake;
};
// Clears the window's timed copy while the clipboard still holds it; with
// an outcome, only the copy that outcome belongs to.
struct ClearIfOurs {
  std::optional<std::weak_ptr<ReplySlot>> outcome;
};
struct Read {
  base::Sender<PasteReply> reply;
  PasteRequest request;
  SharedWake wake;
};
}  // namespace job

// One message on the clipboard thread's channel.
using ClipboardJob = std::variant<job::Shutdown, job::Write, job::ClearIfOurs, job::Read>;

}  // namespace clipboard
}  // namespace tarn
