#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/rc.h"
#include "tarn/states/states.h"

namespace tarn {

struct KeyedState {
  std::string key;
  std::uint8_t bits = 0;
};

struct RevealRequest {
  std::string key;
  std::optional<std::string> second;
  std::uint8_t flag = 0;
};

struct ScrollValueRequest {
  std::string key;
  std::uint64_t value = 0;
};

// Scroll a keyed container to an offset; without a response time the scroll
// runtime animates with its own (0.32 s).
struct ScrollRequest {
  std::string key;
  std::optional<float> x;
  std::optional<float> y;
  std::optional<float> response;
  std::uint64_t word = 0;
};

struct FileDialogFilter {
  std::string name;
  std::vector<std::string> patterns;
};

struct FileDialogRequest {
  std::string title;
  std::vector<FileDialogFilter> filters;
  std::filesystem::path start_dir;
  std::optional<std::string> file_name;
};

struct FileDialogCancelled {};
struct FileDialogFailed {
  std::string reason;
};
using FileDialogResult = std::variant<std::filesystem::path, FileDialogCancelled, FileDialogFailed>;

// A dialog queued by a handler. The runtime borrows it to take the request
// out; a request already taken is absent.
struct QueuedFileDialog {
  bool borrowed = false;
  std::optional<FileDialogRequest> request;
  StateFn<void(FileDialogResult)> on_done;
  std::uint8_t kind = 0;
};

// How far an exit request goes; a larger level wins and None loses to all.
enum class ExitRequest : std::uint8_t { CloseWindow = 0, Quit = 1, QuitAndRelaunch = 2, None = 3 };

// What an application callback asks of the runtime; merged into the pending
// context when the callback returns and served by the next frame.
struct HandlerCx {
  // Dialog kind 2 chooses a folder.
  static constexpr std::uint8_t kFolderDialog = 2;
  static constexpr float kScrollResponse = 0.32f;

  // ORs the bits into the entry of the same key, or appends one.
  void merge_keyed_state(std::string key, std::uint8_t bits) {
    for (KeyedState& entry : keyed_states) {
      if (entry.key == key) {
        entry.bits |= bits;
        return;
      }
    }
    keyed_states.push_back(KeyedState{std::move(key), bits});
  }

  void push_reveal(std::string key) {
    reveal_requests.push_back(RevealRequest{std::move(key), std::nullopt, 0});
  }

  void push_scroll_value(std::string key, std::uint32_t value) {
    scroll_value_requests.push_back(ScrollValueRequest{std::move(key), value});
  }

  void push_scroll_to(std::string key, float x, float y) {
    scroll_to_requests.push_back(ScrollRequest{std::move(key), x, y, std::nullopt, 0});
  }

  // An animated scroll with the scroll runtime's response time.
  void push_keyed_request(std::string_view key, float x, float y) {
    scroll_to_requests.push_back(ScrollRequest{std::string(key), x, y, kScrollResponse, 0});
  }

  void push_boxed_request(std::uint8_t kind, FileDialogRequest request,
                          StateFn<void(FileDialogResult)> on_done) {
    file_dialogs.push_back(base::Rc<QueuedFileDialog>::make(
        QueuedFileDialog{false, std::move(request), std::move(on_done), kind}));
  }

  // Asking to quit keeps a quit-and-relaunch already asked for.
  void request_exit(ExitRequest level) {
    if (level == ExitRequest::None) return;
    if (exit_request == ExitRequest::None || level > exit_request) exit_request = level;
  }

  std::vector<KeyedState> keyed_states;
  std::vector<RevealRequest> reveal_requests;
  std::vector<ScrollValueRequest> scroll_value_requests;
  std::vector<ScrollRequest> scroll_to_requests;
  std::vector<base::Rc<QueuedFileDialog>> file_dialogs;
  // Delays after which the application's update runs again.
  std::vector<std::chrono::nanoseconds> timers;
  // Toggles the window's full-screen state.
  bool window_command = false;
  ExitRequest exit_request = ExitRequest::None;
};

}  // namespace tarn
