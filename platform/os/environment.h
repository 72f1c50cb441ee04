#pragma once

// The process environment under one lock. setenv may move the table that
// `environ` points to while another thread starts a program with it; every
// change goes through set_environment, and every start reads the table
// while holding environment_lock.

#include <mutex>
#include <optional>
#include <string>

namespace os {

// Held while the environment is changed or handed to a new program.
std::mutex& environment_lock();

// Sets `name` to `value`, or removes it when there is none.
void set_environment(const std::string& name, const std::optional<std::string>& value);

}  // namespace os
