#pragma once

#include <string>

namespace tarn {

// Overwrites the whole capacity of a secret text with zeros, sets its length
// to 0 and frees it, so the secret never stays in returned memory.
void wipe_secret_buffer(std::string& buffer);

}  // namespace tarn
