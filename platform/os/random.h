#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace os {

// Fills `out` from the kernel's random source (getrandom). The source never
// runs dry once the system has booted, so this cannot fail.
void random_bytes(std::span<std::byte> out);

// A fresh version-4 UUID (RFC 4122 section 4.4) in its 36-character
// lower-case 8-4-4-4-12 form.
std::string uuid_v4();

}  // namespace os
