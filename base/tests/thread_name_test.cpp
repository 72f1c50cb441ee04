/*
 * Checks both names a thread can have: the one it gives itself, read back whole and through
 * pthread, and the one its starter gives, read from /proc while the worker is held alive.
 */
#include "base/thread_name.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <latch>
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
  // The first 15 of the name's 23 bytes.
  EXPECT_EQ(system, "tarn-glyph-outl");
}

// The name a reader of /proc sees, before the thread has named itself.
TEST(ThreadName, AStartedThreadIsListedByTheNameItsStarterGave) {
  std::latch started(1), named(1);
  pid_t id = 0;
  std::thread worker([&] {
    id = gettid();
    started.count_down();
    // Keeps the worker alive, since its /proc entry goes when it ends; `named` must be counted
    // down only after the file is read.
    named.wait();
  });
  started.wait();
  base::set_started_thread_name(worker, "tarn-spell-checker");
  std::ifstream comm(std::filesystem::path("/proc/self/task") / std::to_string(id) / "comm");
  std::string listed;
  std::getline(comm, listed);
  named.count_down();
  worker.join();
  EXPECT_EQ(listed, "tarn-spell-chec");
}
