#pragma once

// The number and text forms of the trace's lines.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarn::trace_json {

// Shortest decimal that reads back as the same double, always with a
// fraction or an exponent ("1.0", "0.25", "1e-07"); null when not finite.
void append_float(std::string& out, double value);
void append_int(std::string& out, std::int64_t value);
// A JSON string; bytes that are not UTF-8 become U+FFFD.
void append_string(std::string& out, std::string_view text);

// Round half away from zero, then saturate to 64 bits; NaN gives 0.
[[nodiscard]] std::int64_t round_to_int(double value);

}  // namespace tarn::trace_json

namespace tarn::trace_json {
// Shortest fixed-point decimal without a forced fraction ("1", "0.5").
void append_plain(std::string& out, double value);
}  // namespace tarn::trace_json
