#include "base/secret.h"

#include <string.h>

namespace base {

void wipe_bytes(void* data, std::size_t size) {
  if (size) explicit_bzero(data, size);
}

void wipe_secret_buffer(std::string& text) {
  wipe_bytes(text.data(), text.capacity());
  text.clear();
}

SecretText::SecretText(std::string&& text) : value_(text) {
  wipe_secret_buffer(text);
}

SecretText& SecretText::operator=(const SecretText& other) {
  if (this != &other) assign(other.view());
  return *this;
}

SecretText::SecretText(SecretText&& other) noexcept : value_(std::move(other.value_)) {
  // A short text moves by copy out of the inline buffer, which keeps it.
  other.clear();
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    clear();
    value_ = std::move(other.value_);
    other.clear();
  }
  return *this;
}

SecretText::~SecretText() {
  wipe_inline();
}

void SecretText::assign(std::string_view text) {
  // The old bytes may outlive an assignment that fits in place.
  clear();
  value_.assign(text);
}

void SecretText::clear() {
  wipe_bytes(value_.data(), value_.capacity());
  value_.clear();
}

void SecretText::wipe_inline() {
  // The heap block is wiped by the allocator when it is freed; the inline
  // buffer is not freed, so it is wiped here.
  wipe_bytes(value_.data(), value_.capacity());
}

}  // namespace base
