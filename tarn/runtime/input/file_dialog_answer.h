#pragma once

// How a file dialog's outcome comes back: the dialog's end queues its
// answer, and the dispatch of that answer runs the request's callback,
// once; every request is answered exactly this way, refusals included.

#include <cstdint>

#include "tarn/states/handler_cx.h"

namespace tarn {

class AppHooks;
class Runtime;

// Frees the open-dialog slot when it holds the request and queues the
// answer behind the input already waiting.
void queue_file_dialog_answer(Runtime& runtime, std::uint64_t id, FileDialogResult answer);

// True when a callback ran; an answer nobody waits for is dropped.
bool deliver_file_dialog_answer(Runtime& runtime, AppHooks& hooks, std::uint64_t id,
                                FileDialogResult answer);

}  // namespace tarn
