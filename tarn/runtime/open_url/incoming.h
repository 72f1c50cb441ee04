#pragma once

// Launch URLs, those of this process's command line and those of launches
// handed over later, in one process-wide queue until the application's
// open-URL handler takes them. Morvex registers none, so once the loop has
// resumed the queue closes and launch URLs are dropped.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarn {

using IncomingHandler = std::function<void(std::string url)>;

enum class IncomingState : std::uint8_t { QueueingBeforeStart, Queueing, Delivering, Closed };

// Before the loop runs: marks the queue started and puts this process's
// own launch URLs (`args` after the program path) in front.
void incoming_start(const std::vector<std::string>& args);
// Queued URLs go to the first handler registered; later URLs always go to
// the first handler in the list.
std::uint64_t incoming_register_handler(IncomingHandler handler);
// Each resume of the loop: without a handler, the queue closes.
void incoming_close_unclaimed();
// A launch URL of a handed-over launch.
void incoming_push(std::string url);

[[nodiscard]] IncomingState incoming_state();

}  // namespace tarn
