#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

struct FocusRecord;
struct PendingReplies;

// Moves focus to the element with the key (none: nothing focused); the
// replies that wait on focus hear of it.
void focus_set(FocusRecord& focus, PendingReplies& replies, std::optional<std::string> key,
               std::uint8_t focus_visible);

}  // namespace tarn
