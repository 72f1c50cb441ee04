#pragma once

#include "tarn/window/host/app_host.h"

namespace tarn {

// Every entry of the host runs inside the application's enter and leave
// hooks once: an entry called from another keeps the bracket it is in.
class AppHost::Bracket {
 public:
  explicit Bracket(AppHost& host) : host_(host) {
    entered_ = !host_.in_hooks_ && host_.hooks_->enter();
    if (entered_) host_.in_hooks_ = true;
  }
  ~Bracket() {
    if (!entered_) return;
    host_.hooks_->leave();
    host_.in_hooks_ = false;
  }
  Bracket(const Bracket&) = delete;
  Bracket& operator=(const Bracket&) = delete;

 private:
  AppHost& host_;
  bool entered_ = false;
};

}  // namespace tarn
