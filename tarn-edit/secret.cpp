/*
 * Wipes a string, then frees its storage by swapping with a temporary.
 */
#include "tarn-edit/secret.h"

#include "base/secret.h"

namespace tarn {

void wipe_secret_buffer(std::string& buffer) {
  base::wipe_secret_buffer(buffer);
  std::string().swap(buffer);
}

}  // namespace tarn
