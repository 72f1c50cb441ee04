#include "platform/os/waker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "base/fatal.h"

namespace os {

// Without an eventfd no service thread could be stopped: the process has
// run out of descriptors, which no outside input can cause.
Waker::Waker() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!fd_.valid()) base::fatal("eventfd failed");
}

void Waker::wake() const {
  const std::uint64_t one = 1;
  // A full counter already wakes the reader.
  [[maybe_unused]] ssize_t n = write(fd_.get(), &one, sizeof one);
}

bool Waker::drain() const {
  std::uint64_t count = 0;
  return read(fd_.get(), &count, sizeof count) == sizeof count;
}

}  // namespace os
