/*
 * The constructor reads the earlier value before overwriting it, since the destructor hands
 * exactly that back.
 */
#include "testing/scoped_env.h"

#include "platform/os/environment.h"

namespace testing {

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  old_ = os::environment_value(name_);
  os::set_environment(name_, value);
}

ScopedEnv::~ScopedEnv() {
  os::set_environment(name_, old_);
}

}  // namespace testing
