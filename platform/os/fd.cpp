#include "platform/os/fd.h"

#include <unistd.h>

namespace os {

void Fd::reset() {
  // close(2) releases the descriptor even when it reports EINTR, so it is
  // never retried.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace os
