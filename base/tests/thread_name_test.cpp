#include "base/thread_name.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>

TEST(ThreadName, SystemKeepsFifteenBytesAndWeKeepTheRest) {
  std::string full, system;
  std::thread worker([&] {
    base::set_thread_name("tarn-glyph-outline-jobs");
    full = base::current_thread_name();
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    system = buffer;
  });
  worker.join();
  EXPECT_EQ(full, "tarn-glyph-outline-jobs");
  EXPECT_EQ(system, "tarn-glyph-outl");
}
