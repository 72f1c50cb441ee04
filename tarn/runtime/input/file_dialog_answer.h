#pragma once

// How a file dialog's outcome comes back: the dialog's end queues its
// answer, and the dispatch of that answer runs the request's callback,
// once; every request is answered exactly this way, refusals included.

#include <cstdint>
#include <optional>
#include <string>

#include "tarn/states/handler_cx.h"

namespace tarn {

class AppHooks;
struct DialogCx;
struct InputRecord;
struct WindowState;

// The requested dialog, handed once to the host's dialog worker (a copy;
// the slot keeps its own until the answer comes).
[[nodiscard]] std::optional<FileDialogRequest> take_file_dialog_request(WindowState& window);

// The host cannot show the requested dialog: it is answered with the error.
void fail_file_dialog_request(WindowState& window, InputRecord& input, std::string message);

// Frees the open-dialog slot when it holds the request and queues the
// answer behind the input already waiting.
void queue_file_dialog_answer(WindowState& window, InputRecord& input, std::uint64_t id,
                              FileDialogResult answer);

// True when a callback ran; an answer nobody waits for is dropped.
bool deliver_file_dialog_answer(WindowState& window, AppHooks& hooks, std::uint64_t id,
                                FileDialogResult answer);

// The window goes away: a dialog pending or shown is cancelled and every
// queued answer delivered. Callbacks that keep asking for dialogs are cut
// off after 64 answers and the rest dropped, with a note on the standard
// error stream.
void drain_file_dialog_requests(const DialogCx& in, AppHooks& hooks);

}  // namespace tarn
