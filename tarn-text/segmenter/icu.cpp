#include "tarn-text/segmenter/icu.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/thread_name.h"
#include "base/utf8.h"
#include "platform/textlayout/breaks.h"
#include "platform/textlayout/system_fonts.h"
#include "platform/textlayout/unicode.h"
#include "tarn-core/first_frame_signal.h"

namespace tarn {

namespace {

std::atomic<bool> ready{false};
std::atomic<bool> warmup_started{false};

struct BreakIteratorCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// One word iterator per thread and locale, pointed at each text in turn:
// opening one costs more than segmenting a dictionary run.
UBreakIterator* word_iterator(const std::string& locale) {
  thread_local std::unordered_map<std::string, BreakIterator> kept;
  if (auto found = kept.find(locale); found != kept.end()) return found->second.get();
  // Locales come from styles; a thread that sees unusually many starts over.
  if (kept.size() >= 16) kept.clear();
  UErrorCode status = U_ZERO_ERROR;
  BreakIterator made(ubrk_open(UBRK_WORD, locale.c_str(), nullptr, 0, &status));
  if (U_FAILURE(status)) made.reset();
  return kept.emplace(locale, std::move(made)).first->second.get();
}

}  // namespace

std::optional<std::vector<uint32_t>> icu_word_breaks(std::string_view text,
                                                     std::string_view locale) {
  const base::Utf16Text utf16 = base::utf16_with_offsets(text);
  UBreakIterator* it = word_iterator(std::string(locale));
  if (it == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(it, reinterpret_cast<const UChar*>(utf16.units.data()),
               static_cast<int32_t>(utf16.units.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  std::vector<uint32_t> offsets;
  ubrk_first(it);
  for (int32_t position = ubrk_next(it); position != UBRK_DONE; position = ubrk_next(it)) {
    auto unit = std::min(static_cast<size_t>(position), utf16.units.size());
    // A boundary inside a surrogate pair names no byte of its own.
    if (unit > 0 && unit < utf16.units.size() &&
        utf16.byte_of_unit[unit] == utf16.byte_of_unit[unit - 1])
      continue;
    offsets.push_back(utf16.byte_of_unit[unit]);
  }
  // The iterator must not keep pointing at this call's buffer.
  ubrk_setText(it, nullptr, 0, &status);
  return offsets;
}

std::optional<uint32_t> WordBoundaryFilter::next() {
  while (index_ < offsets_.size()) {
    uint32_t p = offsets_[index_++];
    if (p == 0 || p >= text_.size()) continue;
    bool only_marks = true;
    for (uint32_t offset = 0; offset < p && only_marks;)
      only_marks = textlayout::is_mark(textlayout::next_code_point(text_, offset));
    if (only_marks) continue;
    uint32_t at = p;
    auto line_break = static_cast<ULineBreak>(u_getIntPropertyValue(
        static_cast<UChar32>(textlayout::next_code_point(text_, at)), UCHAR_LINE_BREAK));
    if (line_break == U_LB_COMBINING_MARK || line_break == U_LB_NONSTARTER ||
        line_break == U_LB_ZWJ)
      continue;
    return p;
  }
  return std::nullopt;
}

bool icu_segment_hook(std::string_view run, std::string_view language, std::vector<uint32_t>& out) {
  if (!icu_ready()) return false;
  std::optional<std::vector<uint32_t>> boundaries = icu_word_breaks(run, language);
  if (!boundaries) return false;
  WordBoundaryFilter filter(*boundaries, run);
  while (std::optional<uint32_t> p = filter.next())
    out.push_back(*p);
  return true;
}

std::vector<uint32_t> word_boundaries(std::string_view text) {
  std::optional<std::vector<uint32_t>> found;
  if (icu_ready()) found = icu_word_breaks(text, "");
  std::vector<uint32_t> boundaries =
      found ? std::move(*found) : textlayout::uax29_word_boundaries(text);
  std::erase(boundaries, 0u);
  auto length = static_cast<uint32_t>(text.size());
  if (boundaries.empty() || boundaries.back() != length) boundaries.push_back(length);
  return boundaries;
}

bool icu_ready() {
  return ready.load(std::memory_order_acquire);
}

void run_icu_warmup() {
  (void)wait_for_first_frame_shown(std::chrono::seconds(1));
  static constexpr std::pair<std::string_view, std::string_view> kSamples[] = {
      {"ภาษาไทย", "th"}, {"ພາສາ", "lo"}, {"ភាសា", "km"}, {"ဘာသာ", "my"}, {"日本語", "ja"}};
  for (auto [text, language] : kSamples)
    icu_word_breaks(text, language);
  ready.store(true, std::memory_order_release);
}

void spawn_icu_warmup_thread() {
  textlayout::set_word_break_hook(&icu_segment_hook);
  if (warmup_started.exchange(true)) return;
  try {
    std::thread([] {
      base::set_thread_name("tarn-icu");
      // The system's font configuration is the other text service the
      // first frame waits for; it is read here while the window system
      // starts on the main thread.
      textlayout::load_font_configuration();
      run_icu_warmup();
    }).detach();
  } catch (const std::system_error&) {
    // Without the thread ICU is never marked ready and never used.
  }
}

}  // namespace tarn
