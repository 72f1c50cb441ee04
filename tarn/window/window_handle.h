#pragma once

// A handle on one window that the application may keep and use from its
// callbacks. Copies refer to the same window.

#include <cstdint>
#include <memory>
#include <vector>

namespace tarn {

enum class WindowRequest : std::uint8_t { Show, Hide };

class WindowHandle {
 public:
  WindowHandle();

  // Shows the window and brings it to the front.
  void show() const;
  void post(WindowRequest request) const;

  // Every request made through any copy, in order, until the window host
  // serves them.
  [[nodiscard]] const std::vector<WindowRequest>& requests() const;

 private:
  std::shared_ptr<std::vector<WindowRequest>> requests_;
};

}  // namespace tarn
