/*
 * Keeps the whole name in a thread-local string and hands pthread the first 15 bytes, as
 * pthread_setname_np refuses a longer name instead of cutting it.
 */
#include "base/thread_name.h"

#include <pthread.h>

namespace base {
namespace {

thread_local std::string full_name;

// Linux keeps 15 bytes and the terminating zero.
std::string system_name_of(std::string_view name) {
  return std::string(name.substr(0, 15));
}

}  // namespace

void set_thread_name(std::string_view name) {
  full_name = std::string(name);
  pthread_setname_np(pthread_self(), system_name_of(name).c_str());
}

void set_started_thread_name(std::thread& thread, std::string_view name) {
  // `full_name` stays untouched: here it would be the starter's copy, not the new thread's.
  pthread_setname_np(thread.native_handle(), system_name_of(name).c_str());
}

std::string current_thread_name() {
  return full_name;
}

}  // namespace base
