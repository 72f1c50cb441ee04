#pragma once

#include <string>

namespace bench {

// A getSettings reply line as the recorder writes it.
std::string settings_reply();

// A finished game's timeline of about `bytes` bytes: kill and other events
// with their raw data and the game client's raw documents.
std::string timeline_document(std::size_t bytes);

}  // namespace bench
