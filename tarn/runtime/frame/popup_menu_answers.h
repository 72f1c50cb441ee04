#pragma once

// Answering pop-up menu requests: each answer runs inside the runtime's
// handler brackets.

#include <optional>
#include <string>

#include "tarn/popup_menu/popup_menu_error.h"

namespace tarn {

class AppHooks;
class Runtime;

// Answers the open request (else the first waiting one) with the chosen
// id, or nothing. An id the menu lacks, or a disabled item, is refused and
// changes nothing; the window then answers again with nothing.
std::optional<PopupMenuError> popup_menu_chosen(Runtime& rt, AppHooks& hooks,
                                                std::optional<std::string> id);

// The window goes away: every request is answered with nothing. Callbacks
// that keep asking for menus are cut off after 64 answers and the rest are
// dropped unanswered, with a note on the standard error stream.
void drain_popup_menu_requests(Runtime& rt, AppHooks& hooks);

}  // namespace tarn
