#include "testing/scoped_env.h"

#include <cstdlib>

#include "platform/os/environment.h"

namespace testing {

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  os::set_environment(name_, value);
}

ScopedEnv::~ScopedEnv() {
  os::set_environment(name_, old_);
}

}  // namespace testing
