/*
 * Checks that each thread has its own registry contents, and that a nested `with` on one registry
 * or a call after the thread's teardown ends the program with a message naming the registry.
 */
#include "tarn/window/native/registries.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarn {
namespace {

TEST(PlatformRegistries, EachThreadHasItsOwnSlot) {
  ImeRegistry::with([](auto& entries) { entries[7].excerpt = "main"; });
  // Not 0, so the check below proves that the other thread wrote it.
  std::size_t seen_elsewhere = 1;
  std::thread other([&] { seen_elsewhere = ImeRegistry::with([](auto& e) { return e.size(); }); });
  other.join();
  EXPECT_EQ(seen_elsewhere, 0u);
  EXPECT_EQ(ImeRegistry::with([](auto& e) { return e.at(7).excerpt; }), "main");
  SessionEndHook::with([](auto& hook) { hook = [](std::uint8_t code) { return code == 1; }; });
  EXPECT_TRUE(SessionEndHook::with([](auto& hook) { return hook(1); }));
}

TEST(PlatformRegistriesDeathTest, ReenteringARegistryStopsTheProgram) {
  EXPECT_DEATH(ImeRegistry::with([](auto&) { ImeRegistry::with([](auto&) {}); }),
               "IME registry: re-entered");
}

// A thread-local that outlives the registry's slot and reaches for it
// while the thread's slots are torn down.
struct LateUser {
  ~LateUser() {
    PopupMenuHook::with([](auto&) {});
  }
};

TEST(PlatformRegistriesDeathTest, UseAfterTheThreadsTeardownStopsTheProgram) {
  EXPECT_DEATH(
      {
        std::thread t([] {
          // Thread-locals are destroyed in reverse order of construction, so this one must come
          // before the thread's first use of the hook: its destructor then runs after the slot's.
          static thread_local LateUser late;
          (void)&late;
          PopupMenuHook::with([](auto&) {});
        });
        t.join();
      },
      "pop-up menu hook: used after the thread ended");
}

}  // namespace
}  // namespace tarn
