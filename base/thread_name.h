#pragma once

#include <string>
#include <string_view>
#include <thread>

namespace base {

// Names the calling thread. Linux keeps only 15 bytes for the system; the
// full name stays readable through current_thread_name for diagnostics.
void set_thread_name(std::string_view name);

// Gives a thread just started its system name from the thread that started
// it, so that whoever lists the process's threads finds it by name before
// it has run a line; the thread still names itself for
// current_thread_name.
void set_started_thread_name(std::thread& thread, std::string_view name);

// The full name given to the calling thread, or the empty text.
std::string current_thread_name();

}  // namespace base
