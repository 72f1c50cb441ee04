#include "tarn/window/window_handle.h"

namespace tarn {

WindowHandle::WindowHandle() : requests_(std::make_shared<std::vector<WindowRequest>>()) {}

void WindowHandle::show() const {
  requests_->push_back(WindowRequest::Show);
}

void WindowHandle::post(WindowRequest request) const {
  requests_->push_back(request);
}

const std::vector<WindowRequest>& WindowHandle::requests() const {
  return *requests_;
}

}  // namespace tarn
