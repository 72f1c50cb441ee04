/*
 * Sets environment variables through EnvGuard and compares the folders that os derives from them.
 * The environment is shared by the whole process, so each guard puts back what it found, and
 * nothing else may change these variables during a test.
 */
#include "platform/os/xdg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or clears one variable for the life of the guard.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    // The value is copied because setenv may invalidate the pointer from getenv. An unset variable
    // leaves old_ without a value, which keeps it distinct from one set to "".
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvGuard() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Xdg, VariablesWinWhenAbsoluteAndFallBackBelowHome) {
  EnvGuard home("HOME", "/home/ada");
  {
    EnvGuard data("XDG_DATA_HOME", "/srv/data");
    EnvGuard cache("XDG_CACHE_HOME", nullptr);
    EnvGuard config("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(os::data_home(), std::filesystem::path("/srv/data"));
    EXPECT_EQ(os::cache_home(), std::filesystem::path("/home/ada/.cache"));
    EXPECT_EQ(os::config_home(), std::filesystem::path("/home/ada/.config"));
  }
  EnvGuard data("XDG_DATA_HOME", "");
  EXPECT_EQ(os::data_home(), std::filesystem::path("/home/ada/.local/share"));
}

TEST(Xdg, RuntimeDirHasNoFallback) {
  EnvGuard runtime("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(os::runtime_dir(), std::nullopt);
  // Guards end in reverse order: this one unsets the variable again, then the first restores the
  // value from before the test.
  EnvGuard set("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(os::runtime_dir(), std::filesystem::path("/run/user/1000"));
}

}  // namespace
