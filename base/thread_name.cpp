#include "base/thread_name.h"

#include <pthread.h>

namespace base {
namespace {

thread_local std::string full_name;

}  // namespace

void set_thread_name(std::string_view name) {
  full_name = std::string(name);
  std::string system_name(name.substr(0, 15));
  pthread_setname_np(pthread_self(), system_name.c_str());
}

std::string current_thread_name() { return full_name; }

}  // namespace base
