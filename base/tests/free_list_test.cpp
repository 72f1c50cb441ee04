#include "base/free_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using base::ThreadFreeList;

TEST(ThreadFreeList, ReleasedBlockIsTheNextTaken) {
  struct Block {
    std::size_t words[4];
  };
  using List = ThreadFreeList<Block>;
  void* first = List::take();
  void* second = List::take();
  List::give(first);
  List::give(second);
  EXPECT_EQ(List::size(), 2u);
  EXPECT_EQ(List::take(), second);
  EXPECT_EQ(List::take(), first);
  EXPECT_EQ(List::size(), 0u);
  List::give(first);
  List::give(second);
}

// A large type's list is bounded by bytes: the block past the capacity goes
// back to the heap.
TEST(ThreadFreeList, HoldsAtMostItsCapacity) {
  struct Large {
    std::size_t words[400 * 1024 / sizeof(std::size_t)];
  };
  using List = ThreadFreeList<Large>;
  static_assert(List::kCapacity == 2);
  std::vector<void*> blocks{List::take(), List::take(), List::take()};
  for (void* block : blocks)
    List::give(block);
  EXPECT_EQ(List::size(), 2u);
}

// Each thread keeps its own blocks, and a thread's list goes back to the heap
// when the thread ends (LeakSanitizer reports it in the sanitized build if
// not).
TEST(ThreadFreeList, EachThreadKeepsItsOwnBlocks) {
  struct Block {
    std::size_t words[2];
  };
  using List = ThreadFreeList<Block>;
  void* mine = List::take();
  List::give(mine);
  std::size_t other_size = 0;
  void* other_taken = nullptr;
  std::thread other([&] {
    other_taken = List::take();
    List::give(other_taken);
    other_size = List::size();
  });
  other.join();
  EXPECT_NE(other_taken, mine);
  EXPECT_EQ(other_size, 1u);
  EXPECT_EQ(List::size(), 1u);
  EXPECT_EQ(List::take(), mine);
  List::give(mine);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ThreadFreeList, BlockIsPoisonedOnlyWhileListed) {
  struct Block {
    std::size_t words[3];
  };
  using List = ThreadFreeList<Block>;
  auto* block = static_cast<unsigned char*>(List::take());
  EXPECT_EQ(__asan_region_is_poisoned(block, sizeof(Block)), nullptr);
  List::give(block);
  // All but the first word, which links the list.
  EXPECT_EQ(__asan_region_is_poisoned(block, sizeof(void*)), nullptr);
  for (std::size_t i = sizeof(void*); i < sizeof(Block); ++i)
    EXPECT_TRUE(__asan_address_is_poisoned(block + i));
  EXPECT_EQ(List::take(), block);
  EXPECT_EQ(__asan_region_is_poisoned(block, sizeof(Block)), nullptr);
  List::give(block);
}
// A leak check made while the thread lives (before an _exit) finds every
// listed block reachable.
TEST(ThreadFreeList, ListedBlocksAreNotLeaks) {
  struct Block {
    std::size_t words[5];
  };
  using List = ThreadFreeList<Block>;
  [] {
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i)
      blocks.push_back(List::take());
    for (void* block : blocks)
      List::give(block);
  }();
  EXPECT_EQ(List::size(), 6u);
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif

}  // namespace
