// The system file dialog a handler asked for, shown over the window.
#include <cstdint>
#include <optional>
#include <utility>

#include "tarn/file_dialog/file_dialog.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/file_dialog_answer.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/hooks_bracket.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

namespace {

// The answer joins the window's input, so that the handler runs in a
// frame on the loop's thread like any other event.
file_dialog::DeliverFileDialog queue_answer(AppHooks& hooks) {
  return [&hooks](std::uint64_t target, FileDialogResult result) {
    run_on_runtime(hooks, [&](Runtime& runtime, AppHooks&) {
      queue_file_dialog_answer(runtime.window, runtime.input, target, std::move(result));
    });
  };
}

}  // namespace

bool AppHost::file_dialogs(wsys::EventLoop& loop) {
  const file_dialog::DeliverFileDialog deliver = queue_answer(*hooks_);
  if (file_dialog_poll(file_dialog_, deliver)) return true;
  if (!shown() || file_dialog_.running()) return false;
  const std::optional<wsys::NativeWindow> native = loop.native_window(window_->id);
  if (!native) return false;
  const auto take = [this]() -> std::optional<file_dialog::PendingFileDialog> {
    return run_on_runtime(*hooks_, [](Runtime& runtime, AppHooks&) {
      std::optional<FileDialogRequest> request = take_file_dialog_request(runtime.window);
      if (!request) return std::optional<file_dialog::PendingFileDialog>();
      const auto& slot = *runtime.window.open_dialog;
      return std::optional(file_dialog::PendingFileDialog{slot.id, slot.kind, std::move(*request)});
    });
  };
  return file_dialog_open(file_dialog_, take, static_cast<std::uint32_t>(native->window), deliver);
}

void AppHost::close_file_dialogs() {
  const Bracket bracket(*this);
  // The dialog belongs to the window: it leaves the screen with it, and
  // the handler that asked hears that nothing was picked, unless the
  // answer had come in already.
  (void)file_dialog_poll(file_dialog_, queue_answer(*hooks_));
  file_dialog::file_dialog_close(file_dialog_);
  run_on_runtime(*hooks_, [](Runtime& runtime, AppHooks& app) {
    drain_file_dialog_requests(dialog_records(runtime), app);
  });
}

}  // namespace tarn
