#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarn {

// ICU's word boundaries after the start of the text as UTF-8 byte offsets,
// the last being the text's length; nothing when ICU fails.
std::optional<std::vector<uint32_t>> icu_word_breaks(std::string_view text,
                                                     std::string_view locale);

// Drops boundaries at the ends, with only combining marks before them, or
// before a character of Line_Break class CM, NS or ZWJ.
class WordBoundaryFilter {
 public:
  WordBoundaryFilter(std::span<const uint32_t> offsets, std::string_view text)
      : offsets_(offsets), text_(text) {}
  std::optional<uint32_t> next();

 private:
  std::span<const uint32_t> offsets_;
  std::string_view text_;
  size_t index_ = 0;
};

// The text engine's word-break hook: ICU's boundaries of a run in a
// dictionary script; false, handling nothing, until the warm-up finished.
bool icu_segment_hook(std::string_view run, std::string_view language, std::vector<uint32_t>& out);

// Word boundaries for word-wise selection, after the start of the text and
// ending with its length: ICU's once it is warm, else the engine's UAX #29
// segmentation.
std::vector<uint32_t> word_boundaries(std::string_view text);

bool icu_ready();
// Waits for the first frame (at most one second), then segments one text
// in each dictionary language and marks ICU ready.
void run_icu_warmup();
// Installs the hook and starts thread "tarn-icu" once per process.
void spawn_icu_warmup_thread();

}  // namespace tarn
