#include "base/secret.h"

#include <string.h>

namespace base {

void wipe_secret_buffer(std::string& text) {
  explicit_bzero(text.data(), text.capacity());
  text.clear();
}

void SecretText::reset() {
  if (value_) wipe_secret_buffer(*value_);
  value_.reset();
}

void SecretText::take(SecretText& other) {
  if (!other.value_) return;
  value_ = std::move(*other.value_);
  // A short text moves by copy out of the inline buffer, which keeps it.
  other.reset();
}

}  // namespace base
