#pragma once

#include <optional>
#include <string>

namespace base {

// Overwrites the string's whole buffer, capacity included, with zeros the
// optimiser may not drop, then empties it: secret text leaves no copy behind
// in memory that is returned.
void wipe_secret_buffer(std::string& text);

// An optional text that may be a secret: every buffer it leaves behind, on
// destruction, reassignment or move, is wiped first.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string text) : value_(std::move(text)) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText(SecretText&& other) noexcept { take(other); }
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      reset();
      take(other);
    }
    return *this;
  }
  ~SecretText() { reset(); }

  [[nodiscard]] const std::optional<std::string>& get() const { return value_; }
  void reset();

 private:
  void take(SecretText& other);

  std::optional<std::string> value_;
};

}  // namespace base
