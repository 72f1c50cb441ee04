#pragma once

// The 10,000-line log the long-text benchmarks measure as a paragraph list,
// the request that measures it, and a text context over the private fonts.

#include <fmt/format.h>

#include <cstddef>
#include <memory>
#include <string>

#include "tarn-text/context.h"
#include "testing/font_folder.h"

namespace bench {

inline constexpr std::size_t kLogLines = 10000;

// The log; line `changed` (none when past the end) carries an edit mark.
inline std::string long_log(std::size_t changed = SIZE_MAX) {
  std::string text;
  for (std::size_t i = 0; i < kLogLines; ++i) {
    if (i > 0) text += '\n';
    text += fmt::format("{:05} [info] worker {} finished job {} in {} ms", i, i % 7, i * 31 % 1000,
                        i % 97);
    if (i == changed) text += " (edited)";
  }
  return text;
}

inline tarn::TextMeasureRequest paragraph_request(std::string text) {
  tarn::TextMeasureRequest r;
  r.style.font_size = 14;
  r.text = base::Rc<std::string>::make(std::move(text));
  r.paragraph_mode = true;
  return r;
}

inline std::unique_ptr<tarn::TextContext> text_context() {
  testing::use_private_font_folder();
  return tarn::TextContext::create({}, "Inter", "Inter");
}

}  // namespace bench
