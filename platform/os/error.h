#pragma once

#include <string>

namespace os {

// The system's description of an errno value with its number, as in
// "No such file or directory (os error 2)".
std::string error_text(int code);

}  // namespace os
