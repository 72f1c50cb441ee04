#include "tarn/runtime/key_index/duplicate_warnings.h"

#include <fmt/format.h>

#include <unordered_set>

namespace tarn {
namespace {

thread_local std::unordered_set<std::string> warned_keys;

}  // namespace

void warn_duplicate_keys(const std::vector<KeyWarning>& warnings, std::FILE* out) {
  for (const KeyWarning& w : warnings) {
    if (!warned_keys.insert(w.key).second) continue;
    const std::string line =
        fmt::format("tarn: {}; the later one is renamed {}#dupN\n", w.message, w.key);
    // A diagnostic that cannot be written is dropped: the UI must go on.
    if (std::fwrite(line.data(), 1, line.size(), out) == line.size()) std::fflush(out);
  }
}

void collect_warning_texts(std::vector<KeyWarning> warnings, std::vector<std::string>& texts) {
  for (KeyWarning& w : warnings)
    texts.push_back(std::move(w.message));
}

}  // namespace tarn
