#pragma once

// Every change of the selection goes through `selection_command`: the
// store's transition, then what depends on the selection brought up to
// date.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarn/runtime/selection/list_span.h"
#include "tarn/runtime/selection/selectable.h"
#include "tarn/runtime/selection/selection_store.h"

namespace tarn {

namespace selection_command_kind {
// A press on a selectable: the unit range around the pressed offset.
struct Start {
  std::string anchor_path;
  std::string anchor_text;
  std::uint64_t range_start = 0;
  std::uint64_t range_end = 0;
  SelectionUnit unit = SelectionUnit::Character;
};
// A press that extends the selection keeps its anchor.
struct Extend {
  SelectionEndpoint focus;
  std::uint64_t focus_offset = 0;
};
// A drag step; no focus path while the pointer is in the anchor's text.
struct Track {
  std::optional<std::string> focus_path;
  std::string focus_text;
  std::uint64_t anchor_offset = 0;
  std::uint64_t focus_offset = 0;
};
struct Settle {};
struct Replace {
  SelectionRange range;
};
struct Clear {};
}  // namespace selection_command_kind

using SelectionCommand =
    std::variant<selection_command_kind::Start, selection_command_kind::Extend,
                 selection_command_kind::Track, selection_command_kind::Settle,
                 selection_command_kind::Replace, selection_command_kind::Clear>;

// What a transition reports: offsets moved (or the selection went), or the
// ends may lie in other selectables than before.
enum class SelectionEffect : std::uint8_t { OffsetsMoved = 0, EndsMoved = 1 };

// The store's transition alone; no effect or exactly one.
[[nodiscard]] std::vector<SelectionEffect> selection_transition(SelectionStore& store,
                                                                SelectionCommand command);

// What lies between the ends worked out again: the content fingerprint, the
// fingerprints of the list rows the selection runs through, and the owner
// key.
void recompute_selection_extent(const SelectableView& view, SelectionStore& store,
                                SelectionTracking& tracking);

void apply_selection_effects(const SelectableView& view, SelectionStore& store,
                             SelectionTracking& tracking,
                             const std::vector<SelectionEffect>& effects);

// Resets the edge scroll unless the command is a drag step, applies the
// transition and its effects.
void selection_command(const SelectableView& view, SelectionStore& store,
                       SelectionTracking& tracking, SelectionCommand command);

}  // namespace tarn
