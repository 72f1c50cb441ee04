#pragma once

namespace base {

// True when the variable holds exactly "1", "yes", "true" or "TRUE".
[[nodiscard]] bool env_flag_on(const char* name);

}  // namespace base
