#pragma once

// The undo history a buffer shares with its copies.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/secret.h"
#include "tarn-edit/marks.h"

namespace tarn {

// Immutable text kept by undo; wiped when its last holder lets go.
using SharedText = std::shared_ptr<const base::SecretText>;

[[nodiscard]] SharedText shared_text(std::string_view text);

// How a change may join the newest undo step.
enum class StepKind : std::uint8_t {
  Insert = 0,       // typed text without a line break; Tab
  InsertBreak = 1,  // typed text with a line break
  Delete = 2,       // a deletion continuing a run of deletions
  DeleteStart = 3,  // a deletion starting a step of its own
  Standalone = 4,   // everything else: paste, formatting, programmatic edits
};

// Whether, and for which kind of edit, the newest step may still grow.
enum class OpenStep : std::uint8_t { Closed = 0, Typing = 1, Deleting = 2 };

// One side of a step: everything but the text.
struct StepState {
  std::vector<EditSpan> styles;
  std::vector<BlockStyle> blocks;
  std::vector<std::uint32_t> soft_breaks;
  std::uint64_t anchor = 0;
  std::uint64_t head = 0;
};

// A buffer's side of a step where the buffer holds it, read without a copy.
struct StepStateView {
  const std::vector<EditSpan>& styles;
  const std::vector<BlockStyle>& blocks;
  const std::vector<std::uint32_t>& soft_breaks;
  std::uint64_t anchor = 0;
  std::uint64_t head = 0;
};

// What a command keeps of a buffer before it changes it.
struct EditSnapshot {
  std::vector<EditSpan> styles;
  std::vector<BlockStyle> blocks;
  std::vector<std::uint32_t> soft_breaks;
  SharedText text;
  std::uint64_t anchor = 0;
  std::uint64_t head = 0;
};

// Whether the history still describes the text a change starts from.
struct HistoryFit {
  bool history_fits = true;
  bool top_fits = false;
  bool text_empty = false;
  bool caret_only = false;
};

struct EditStep {
  StepState before;
  StepState after;
  SharedText removed;
  SharedText inserted;
  std::uint64_t start = 0;
  std::uint64_t before_len = 0;
  std::uint64_t after_len = 0;

  // The step from `snapshot` to the buffer's present text and state.
  [[nodiscard]] static EditStep between(const EditSnapshot& snapshot, std::string_view text,
                                        StepState after);
  // Joins the newer step `next` into this one; `mid` is the text between
  // them over [min(start, next.start), max(start + inserted, next.start +
  // next.removed)).
  void absorb(std::string_view mid, EditStep next);
  // The text side of `absorb`: the after side stays the caller's to set.
  void absorb_text(std::string_view mid, const EditStep& next);
  [[nodiscard]] std::uint64_t size() const;
  [[nodiscard]] bool fits_after(std::string_view text) const;
  [[nodiscard]] bool fits_before(std::string_view text) const;
};

// What range replace hands the history instead of the whole old text.
struct ReplacePieces {
  std::string_view new_text;
  std::uint64_t start = 0;
  std::string_view removed;
  std::uint64_t inserted_len = 0;
};

inline constexpr std::size_t kUndoSteps = 128;
inline constexpr std::uint64_t kUndoPayloadBytes = 0x100000;
inline constexpr std::size_t kStepChunk = 16;

// A stack of steps whose copies share them: the steps are held in chunks
// of up to kStepChunk, and copying a stack, as the first edit after a
// buffer's clone does, copies a pointer a chunk. A stack that changes a
// chunk another copy shares copies that chunk first (a pointer a step), and
// a step is copied only when a stack that shares it changes it, so a
// trimmed or taken step no other copy holds is released at once.
class StepStack {
 public:
  [[nodiscard]] bool empty() const { return chunks_.empty(); }
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] const EditStep& front() const { return *chunks_.front()->front(); }
  [[nodiscard]] const EditStep& back() const { return *chunks_.back()->back(); }
  // The newest step, this stack's own to change.
  [[nodiscard]] EditStep& back_to_change();
  [[nodiscard]] std::uint64_t payload() const;
  void push_back(EditStep step);
  [[nodiscard]] EditStep take_back();
  void pop_front();
  void clear() { chunks_.clear(); }

 private:
  using Chunk = std::vector<std::shared_ptr<EditStep>>;
  // The chunk, this stack's own to change.
  Chunk& own(std::shared_ptr<Chunk>& chunk);

  std::vector<std::shared_ptr<Chunk>> chunks_;  // oldest first; none empty
};

struct EditHistory {
  StepStack undo;
  StepStack redo;
  std::uint64_t payload_bytes = 0;
  OpenStep open = OpenStep::Closed;

  [[nodiscard]] HistoryFit fit(std::string_view text, bool caret_only) const;
  void push(bool rich, EditStep step, HistoryFit fit, StepKind kind, std::string_view old_text);
  void push_replace(bool rich, EditStep step, HistoryFit fit, StepKind kind,
                    const ReplacePieces& pieces);
  // Whether a change of `kind` that starts from `before` joins the newest
  // step, so that the change need keep no copy of the state it starts from.
  [[nodiscard]] bool joins_newest(StepKind kind, HistoryFit fit, const StepStateView& before) const;
  // `push_replace` for a change `joins_newest` said joins: its text joins
  // the newest step and `after` is copied into that step's own lists.
  void join_replace(bool rich, const EditStep& step, HistoryFit fit, StepKind kind,
                    const ReplacePieces& pieces, const StepStateView& after);
  void clear();

 private:
  // Ends what a new change ends: the redo steps, or all of a history that
  // no longer fits the text; and opens the step the change leaves. Answers
  // whether the history was open for the change to join its newest step.
  [[nodiscard]] bool start_change(bool rich, HistoryFit fit, StepKind kind);
  template <class MidOf>
  void push_with(bool rich, EditStep step, HistoryFit fit, StepKind kind, const MidOf& mid_of);
  void trim();
};

}  // namespace tarn
