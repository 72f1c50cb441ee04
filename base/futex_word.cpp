/*
 * Sleeps and wakes threads on a 32-bit word through the Linux futex call. The kernel compares the
 * word with `seen` before sleeping, so a bump between a caller's load and its wait is not missed.
 */
#include "base/futex_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace base {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

// The kernel reads the atomic's own storage.
std::uint32_t* word_address(const std::atomic<std::uint32_t>& word) {
  return const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(&word));
}

}  // namespace

void FutexWord::wait(std::uint32_t seen, std::chrono::nanoseconds limit) const {
  if (limit <= std::chrono::nanoseconds::zero()) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
  timespec relative{};
  relative.tv_sec = static_cast<time_t>(seconds.count());
  // The rest below a whole second: 1.5 s gives tv_sec 1 and tv_nsec 500000000.
  relative.tv_nsec = static_cast<long>((limit - seconds).count());
  // EAGAIN (the word moved), EINTR and ETIMEDOUT all mean: look again.
  syscall(SYS_futex, word_address(word_), FUTEX_WAIT_PRIVATE, seen, &relative, nullptr, 0);
}

void FutexWord::bump() {
  // The increment comes first: a waiter woken before it could find the old value and sleep again.
  word_.fetch_add(1, std::memory_order_acq_rel);
  syscall(SYS_futex, word_address(word_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace base
