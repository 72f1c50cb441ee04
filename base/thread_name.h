#pragma once

#include <string>
#include <string_view>

namespace base {

// Names the calling thread. Linux keeps only 15 bytes for the system; the
// full name stays readable through current_thread_name for diagnostics.
void set_thread_name(std::string_view name);

// The full name given to the calling thread, or the empty text.
std::string current_thread_name();

}  // namespace base
