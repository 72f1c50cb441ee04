#pragma once

#include "platform/os/fd.h"

namespace os {

// An eventfd that any thread may signal to wake the thread that polls it.
class Waker {
 public:
  Waker();

  // The fd to poll for reading; it stays readable until drained.
  [[nodiscard]] int fd() const { return fd_.get(); }
  void wake() const;
  // Clears the signal; true when there was one.
  bool drain() const;

 private:
  Fd fd_;
};

}  // namespace os
