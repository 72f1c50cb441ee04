// The game client's live data document: the text reader, then the
// snapshot with its players, local player and gold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/json/reader.h"
#include "src/live.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto document = json::parse(text)) (void)morvex::live_game_data_from(*document);
  return 0;
}
