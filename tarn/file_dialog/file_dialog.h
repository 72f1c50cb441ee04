#pragma once

// The system's file dialog for one window host: the xdg-desktop-portal
// FileChooser, asked on a "tarn-file-dialog" thread with its own
// session-bus connection. Only the portal's answer waits for the user;
// every other wait is bounded.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "tarn/states/handler_cx.h"

namespace os::bus {
class Message;
}  // namespace os::bus

namespace tarn::file_dialog {

// A request the runtime hands out, with the target its answer goes to.
struct PendingFileDialog {
  std::uint64_t target = 0;
  FileDialogKind kind = FileDialogKind::Open;
  FileDialogRequest request;
};

struct RunningDialog;

// One per window host: at most one dialog runs in it.
class FileDialogSlot {
 public:
  // `waker` wakes the event loop when the answer is in.
  explicit FileDialogSlot(std::function<void()> waker);
  FileDialogSlot(FileDialogSlot&&) noexcept;
  FileDialogSlot& operator=(FileDialogSlot&&) noexcept;
  // Releasing a running slot closes its dialog and delivers nothing.
  ~FileDialogSlot();

  [[nodiscard]] bool running() const { return running_ != nullptr; }

 private:
  friend bool file_dialog_open(FileDialogSlot&,
                               const std::function<std::optional<PendingFileDialog>()>&,
                               std::optional<std::uint32_t>,
                               const std::function<void(std::uint64_t, FileDialogResult)>&);
  friend bool file_dialog_poll(FileDialogSlot&,
                               const std::function<void(std::uint64_t, FileDialogResult)>&);
  friend void file_dialog_close(FileDialogSlot&);

  std::function<void()> waker_;
  std::uint64_t target_ = 0;
  std::shared_ptr<RunningDialog> running_;
};

using DeliverFileDialog = std::function<void(std::uint64_t target, FileDialogResult result)>;

// Starts the next pending request (`take_request`) under the X11 window
// `parent_xid`; nothing without a window or while a dialog runs. Polls it
// once and returns that poll's result.
bool file_dialog_open(FileDialogSlot& slot,
                      const std::function<std::optional<PendingFileDialog>()>& take_request,
                      std::optional<std::uint32_t> parent_xid, const DeliverFileDialog& deliver);

// Hands a finished dialog's result to `deliver` and empties the slot; false
// while it runs or when none does.
bool file_dialog_poll(FileDialogSlot& slot, const DeliverFileDialog& deliver);

// Closes the running dialog, if any (the portal's request is closed, so
// the dialog leaves the screen) and empties the slot; its answer is never
// delivered, also when it had already come.
void file_dialog_close(FileDialogSlot& slot);

// The portal's Response signal as the dialog's result: cancelled, failed
// with the portal's code, or the first answered file's local path. A
// message not shaped as the portal's answer is an error.
base::Result<FileDialogResult> read_portal_response(os::bus::Message& signal);

// A file:// URI's local path, percent-decoded; nothing for another URI.
std::optional<std::string> local_path_of_uri(std::string_view uri);

}  // namespace tarn::file_dialog
