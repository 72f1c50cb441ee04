#pragma once

#include <mutex>
#include <vector>

#include "tarn/runtime/frame/present_log.h"

namespace tarn {

// A present-time source the present path pushes reports into, from any
// thread, and the present log drains in order.
class QueuedPresentSource final : public PresentSource {
 public:
  void push(PresentReport report) {
    const std::lock_guard guard(lock_);
    reports_.push_back(report);
  }

  void take_reports(std::vector<PresentReport>& out) override {
    const std::lock_guard guard(lock_);
    out.insert(out.end(), reports_.begin(), reports_.end());
    reports_.clear();
  }

 private:
  std::mutex lock_;
  std::vector<PresentReport> reports_;
};

}  // namespace tarn
