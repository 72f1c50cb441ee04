#pragma once

#include <string>

namespace tarn {

// base::wipe_secret_buffer, then frees the storage: an edited secret's
// buffers are not kept for reuse.
void wipe_secret_buffer(std::string& buffer);

}  // namespace tarn
