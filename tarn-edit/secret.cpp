#include "tarn-edit/secret.h"

#include <cstring>

namespace tarn {

void wipe_secret_buffer(std::string& buffer) {
  // The bytes past the length belong to the buffer too; a volatile pointer
  // keeps the compiler from dropping stores to memory about to be freed.
  volatile char* bytes = buffer.data();
  for (std::size_t i = 0; i < buffer.capacity(); ++i)
    bytes[i] = 0;
  std::string().swap(buffer);
}

}  // namespace tarn
