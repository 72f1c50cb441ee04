/*
 * Filters the engine's UAX #29 boundaries, dropping the one at zero.
 */
#include "tarn-text/segmenter/word_breaks.h"

#include "platform/textlayout/breaks.h"

namespace tarn {

std::vector<uint64_t> nonzero_word_breaks(std::string_view text) {
  std::vector<uint64_t> breaks;
  for (const uint32_t at : textlayout::uax29_word_boundaries(text))
    if (at != 0) breaks.push_back(at);
  return breaks;
}

std::vector<uint8_t> a11y_word_starts(std::string_view run) {
  std::vector<uint8_t> starts;
  // In a 300-byte run, breaks at 0, 5, 255, 256 and 300 leave 5 and 255.
  for (const uint32_t at : textlayout::uax29_word_boundaries(run))
    if (at != 0 && at <= 255 && at < run.size()) starts.push_back(static_cast<uint8_t>(at));
  return starts;
}

}  // namespace tarn
