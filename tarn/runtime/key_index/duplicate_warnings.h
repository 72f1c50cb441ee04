#pragma once

// The warning when siblings share a key: one line on the standard error
// stream per key for the life of the UI thread.

#include <cstdio>
#include <string>
#include <vector>

namespace tarn {

// A duplicate sibling key and the message that reports it.
struct KeyWarning {
  std::string key;
  std::string message;

  friend bool operator==(const KeyWarning&, const KeyWarning&) = default;
};

// Writes "tarn: ", the message, "; the later one is renamed ", the key and
// "#dupN" for each key this thread has not warned about before. A line the
// stream refuses is lost; it never stops the program.
void warn_duplicate_keys(const std::vector<KeyWarning>& warnings, std::FILE* out = stderr);

// Appends the messages, in order, for callers that collect warnings.
void collect_warning_texts(std::vector<KeyWarning> warnings, std::vector<std::string>& texts);

}  // namespace tarn
