/*
 * Converts window-system input-method events into the runtime's own and queues them as text input.
 * Queueing also updates a mirror of the composition, which cancel_ime_composition reads to tell
 * whether there is anything to take back.
 */
#include "tarn/window/host/ime_input.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/overload.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// Saturates where a bare cast would wrap: 4294967296 becomes 4294967295, not 0.
std::uint32_t offset32(std::uint64_t v) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

ImeEvent runtime_ime_event(const wsys::ImeEvent& event) {
  return std::visit(base::Overload{
                        [](const wsys::ImeEnabled&) -> ImeEvent { return ime::Enabled{}; },
                        [](const wsys::ImePreedit& p) -> ImeEvent {
                          ime::Preedit preedit{p.text, std::nullopt, {}};
                          // A report without a cursor leaves the optional empty, which stays
                          // distinct from a cursor at 0, 0.
                          if (p.cursor)
                            preedit.cursor.emplace(offset32(p.cursor->first),
                                                   offset32(p.cursor->second));
                          return preedit;
                        },
                        [](const wsys::ImeCommit& c) -> ImeEvent { return ime::Commit{c.text}; },
                        [](const wsys::ImeDisabled&) -> ImeEvent { return ime::Disabled{}; },
                    },
                    event);
}

void queue_ime_event(Runtime& runtime, ImeEvent event) {
  // The mirror is updated first, because the next line moves the event away.
  ime_mirror_update(runtime.keyboard.ime_mirror, event);
  queue_input_event(runtime.input.input_queue, input::TextInput{std::move(event)});
}

bool cancel_ime_composition(Runtime& runtime) {
  if (runtime.keyboard.ime_mirror.text.empty()) return false;
  // An empty composition ends it without a commit.
  queue_ime_event(runtime, ime::Preedit{});
  return true;
}

}  // namespace tarn
