#pragma once

// The process environment under one lock. setenv may move the table that
// `environ` points to while another thread starts a program with it or
// reads a variable; every change goes through set_environment, every start
// reads the table while holding environment_lock, and a variable that a
// worker thread may read is read through environment_value.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Held while the environment is changed or handed to a new program.
std::mutex& environment_lock();

// Sets `name` to `value`, or removes it when there is none.
void set_environment(const std::string& name, const std::optional<std::string>& value);

// The variable's value, copied while the lock is held; none when unset.
std::optional<std::string> environment_value(std::string_view name);

}  // namespace os
