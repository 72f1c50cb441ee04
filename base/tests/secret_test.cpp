/*
 * Checks that secret text leaves no readable copy in the memory it used: after a wipe, a growth, a
 * move or destruction. Since the strings themselves no longer show those bytes, the tests look at
 * raw buffers, at blocks recorded by an allocator, and at the storage of an object.
 */
#include "base/secret.h"

#include <gtest/gtest.h>

#include <string.h>
#include <algorithm>
#include <new>
#include <vector>

namespace base {
namespace {

TEST(Secret, WipeZeroesTheWholeCapacity) {
  for (const std::size_t length : {std::size_t{5}, std::size_t{40}}) {
    std::string text(length, 'x');
    // The reserve leaves room beyond either length, so the loop below also covers bytes past the
    // text.
    text.reserve(64);
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    wipe_secret_buffer(text);
    EXPECT_TRUE(text.empty());
    // If the wipe had swapped the buffer, the pointer would dangle, so the test must stop here
    // before reading through it.
    ASSERT_EQ(text.data(), buffer);
    for (std::size_t i = 0; i < capacity; ++i)
      EXPECT_EQ(buffer[i], '\0') << i;
  }
}

TEST(Secret, MovingLeavesNoTextBehind) {
  SecretText first(std::string("pin"));
  SecretText second(std::move(first));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second.view(), "pin");
  SecretText third;
  third = std::move(second);
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(third.view(), "pin");
}

// Keeps every block it is handed back, so a test can look at what a
// string left behind.
template <class T>
struct KeepingAllocator {
  using value_type = T;
  // Shared by every allocator of the same T, so a test clears it before use.
  static inline std::vector<std::vector<unsigned char>> returned;

  KeepingAllocator() = default;
  template <class U>
  KeepingAllocator(const KeepingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    // The bytes are copied before the block is freed, because reading them afterwards would be
    // undefined.
    returned.emplace_back(bytes, bytes + n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  friend bool operator==(const KeepingAllocator&, const KeepingAllocator&) { return true; }
};

TEST(Secret, AGrowingTextReturnsOnlyZeroedBlocks) {
  using Inspected = std::basic_string<char, std::char_traits<char>,
                                      WipingAllocator<char, KeepingAllocator<char>>>;
  KeepingAllocator<char>::returned.clear();
  {
    // The text doubles from 40 to 2560 characters. Its scope ends before the checks so that the
    // final block is returned too.
    Inspected text(40, 's');
    for (int i = 0; i < 6; ++i)
      text += text;
  }
  ASSERT_GE(KeepingAllocator<char>::returned.size(), 6u) << "each growth and the release";
  for (const std::vector<unsigned char>& block : KeepingAllocator<char>::returned)
    EXPECT_EQ(std::count(block.begin(), block.end(), 's'), 0);
}

TEST(Secret, DestructionAndMovesZeroTheInlineBytes) {
  // Raw storage outlives the object built in it, so its bytes can still be searched after the
  // destructor has run.
  alignas(SecretText) unsigned char storage[sizeof(SecretText)];
  auto* text = new (storage) SecretText("pin");
  SecretText moved(std::move(*text));
  EXPECT_EQ(memmem(storage, sizeof storage, "pin", 3), nullptr) << "after the move";
  *text = SecretText("key");
  text->~SecretText();
  EXPECT_EQ(memmem(storage, sizeof storage, "key", 3), nullptr) << "after destruction";
  EXPECT_EQ(moved.view(), "pin");

  std::string plain = "taken over";
  const SecretText taken(std::move(plain));
  EXPECT_EQ(taken.view(), "taken over");
  // Such a short string normally sits inside the string object, so moving it copies the characters
  // and the source has to be zeroed separately.
  EXPECT_EQ(std::count(plain.data(), plain.data() + plain.capacity(), 't'), 0);
}

}  // namespace
}  // namespace base
