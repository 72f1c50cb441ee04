#pragma once

#include <string_view>

namespace tarn {

// True when this process goes on as the running instance of `key`; false
// when its launch was handed to an instance already running, and the caller
// ends at once. Without a hand-over service in this build every process
// goes on.
bool single_instance(std::string_view key);

}  // namespace tarn
