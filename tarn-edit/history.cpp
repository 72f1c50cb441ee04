/*
 * Keeps undo and redo as steps that hold only the replaced bytes, plus the styles, blocks, soft
 * breaks and selection of both sides. A change arrives as a step and either joins the newest undo
 * step or is pushed as a new one, after which old steps are trimmed. Before a step is joined or
 * replayed it is checked against the text, and a history that no longer fits is dropped. Buffers
 * may share one history, so changes to it go through `own_history`, which copies it first when
 * another holder exists.
 */
#include "tarn-edit/history.h"

#include <algorithm>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-text/paragraphs/reuse.h"

namespace tarn {

namespace {

bool both_boundaries(std::string_view a, std::string_view b, std::uint64_t at_a,
                     std::uint64_t at_b) {
  return base::is_utf8_boundary(a, at_a) && base::is_utf8_boundary(b, at_b);
}

// The size test subtracts only after `start` is known to lie within the text, so it cannot wrap
// around.
bool holds_at(std::string_view text, std::uint64_t start, std::string_view piece) {
  if (start > text.size() || piece.size() > text.size() - start) return false;
  return base::is_utf8_boundary(text, start) &&
         base::is_utf8_boundary(text, start + piece.size()) &&
         text.substr(start, piece.size()) == piece;
}

bool same_state(const StepState& a, const StepStateView& b) {
  return a.anchor == b.anchor && a.head == b.head && a.styles == b.styles &&
         same_blocks(a.blocks, b.blocks) && a.soft_breaks == b.soft_breaks;
}

StepStateView view_of(const StepState& s) {
  return {s.styles, s.blocks, s.soft_breaks, s.anchor, s.head};
}

// Copy-assigned list by list, so lists of the same length keep their
// storage.
void assign_state(StepState& to, const StepStateView& from) {
  to.styles = from.styles;
  to.blocks = from.blocks;
  to.soft_breaks = from.soft_breaks;
  to.anchor = from.anchor;
  to.head = from.head;
}

// Typing may join a run of deletions as well as a run of typing, but a deletion joins only
// deletions. Deleting after typing therefore starts a new step, while typing after deleting
// extends the old one.
bool may_join(OpenStep open, StepKind kind) {
  switch (kind) {
    case StepKind::Insert:
    case StepKind::InsertBreak:
      return open != OpenStep::Closed;
    case StepKind::Delete:
      return open == OpenStep::Deleting;
    case StepKind::DeleteStart:
    case StepKind::Standalone:
      return false;
  }
  return false;
}

OpenStep open_after(bool rich, HistoryFit fit, StepKind kind) {
  switch (kind) {
    case StepKind::Insert:
      // `text_empty` describes the text before the change, so the first typing into an empty rich
      // buffer stays a step of its own.
      return rich && fit.text_empty ? OpenStep::Closed : OpenStep::Typing;
    case StepKind::InsertBreak:
      return OpenStep::Typing;
    case StepKind::Delete:
    case StepKind::DeleteStart:
      return OpenStep::Deleting;
    case StepKind::Standalone:
      return OpenStep::Closed;
  }
  return OpenStep::Closed;
}

// The old text over [lo, hi) of a replace: the new text with the removed
// bytes back in place of the inserted ones.
std::string replaced_mid(const ReplacePieces& pieces, std::uint64_t lo, std::uint64_t hi) {
  // Offsets are those of the old text. Take new text "abXYZef" with "cd" removed at 2 and 3 bytes
  // inserted: [1, 5) gathers "b" before the change, "cd" from the removed bytes, then "e" from new
  // offset 4 - 2 + 3 = 5, giving "bcde".
  std::string mid;
  const std::uint64_t removed_end = pieces.start + pieces.removed.size();
  for (std::uint64_t x = lo; x < hi;) {
    if (x < pieces.start) {
      const std::uint64_t to = std::min(hi, pieces.start);
      mid += pieces.new_text.substr(x, to - x);
      x = to;
    } else if (x < removed_end) {
      const std::uint64_t to = std::min(hi, removed_end);
      mid += pieces.removed.substr(x - pieces.start, to - x);
      x = to;
    } else {
      const std::uint64_t from = x - pieces.removed.size() + pieces.inserted_len;
      mid += pieces.new_text.substr(from, hi - x);
      x = hi;
    }
  }
  return mid;
}

// Where the step's join with `next` reads the text between them.
std::pair<std::uint64_t, std::uint64_t> join_range(const EditStep& j, const EditStep& n) {
  // Both pieces are placed in the text between the steps, where the older step's insertion is
  // present and the newer step's removal has not happened yet.
  return {std::min(j.start, n.start),
          std::max(j.start + j.inserted->size(), n.start + n.removed->size())};
}

// `head`, `piece` and `tail` as one text; the piece itself, shared, when
// nothing stands around it.
SharedText joined(std::string_view head, const SharedText& piece, std::string_view tail) {
  if (head.empty() && tail.empty()) return piece;
  base::SecretText text;
  text.reserve(head.size() + piece->size() + tail.size());
  text.append(head);
  text.append(piece->view());
  text.append(tail);
  return std::make_shared<const base::SecretText>(std::move(text));
}

}  // namespace

SharedText shared_text(std::string_view text) {
  // Every insertion removes nothing and every deletion inserts nothing:
  // the texts never change, so all the empty ones are one.
  static const SharedText empty = std::make_shared<const base::SecretText>();
  if (text.empty()) return empty;
  return std::make_shared<const base::SecretText>(text);
}

EditStep EditStep::between(const EditSnapshot& snapshot, std::string_view now, StepState after) {
  const std::string_view old = *snapshot.text;
  // The comparison is by bytes, so it can stop inside a character. Changing é (C3 A9) to è (C3 A8)
  // shares the byte C3; backing up to 0 keeps whole characters in the step.
  std::uint64_t p = common_prefix_len(old, now);
  while (p > 0 && !both_boundaries(old, now, p, p))
    --p;
  // The suffix is sought only in what the prefix left, so the two cannot overlap: "aa" to "aaa"
  // has prefix 2 and suffix 0, which inserts "a" at 2.
  std::uint64_t s = common_suffix_len(old.substr(p), now.substr(p));
  while (s > 0 && !both_boundaries(old, now, old.size() - s, now.size() - s))
    --s;
  EditStep step;
  step.start = p;
  step.removed = shared_text(old.substr(p, old.size() - s - p));
  step.inserted = shared_text(now.substr(p, now.size() - s - p));
  step.before_len = old.size();
  step.after_len = now.size();
  step.before = {snapshot.styles, snapshot.blocks, snapshot.soft_breaks, snapshot.anchor,
                 snapshot.head};
  step.after = std::move(after);
  return step;
}

void EditStep::absorb(std::string_view mid, EditStep next) {
  absorb_text(mid, next);
  after = std::move(next.after);
}

// Backspacing "abc" twice removes "c" at 2, then "b" at 1. The range is [1, 2) and `mid` is "b",
// so `removed` becomes "b" + "c", `inserted` stays empty and `start` becomes 1. `before_len` is
// left alone, because the joined step still begins at the older text.
void EditStep::absorb_text(std::string_view mid, const EditStep& next) {
  const auto [lo, hi] = join_range(*this, next);
  // Built before `inserted` and `start` are overwritten, since it needs the older step's values of
  // both.
  removed = joined(mid.substr(0, start - lo), removed, mid.substr(start + inserted->size() - lo));
  inserted = joined(mid.substr(0, next.start - lo), next.inserted,
                    mid.substr(std::min(hi, next.start + next.removed->size()) - lo));
  start = lo;
  after_len = next.after_len;
}

std::uint64_t EditStep::size() const {
  return 48 * (before.styles.size() + after.styles.size()) + removed->size() + inserted->size() +
         2 * (before.blocks.size() + after.blocks.size()) +
         4 * (before.soft_breaks.size() + after.soft_breaks.size());
}

// Compares the length and the step's own bytes, not the rest of the text.
bool EditStep::fits_after(std::string_view text) const {
  return text.size() == after_len && holds_at(text, start, *inserted);
}

bool EditStep::fits_before(std::string_view text) const {
  return text.size() == before_len && holds_at(text, start, *removed);
}

// Copying a chunk copies pointers, so its steps stay shared until one of them is changed.
StepStack::Chunk& StepStack::own(std::shared_ptr<Chunk>& chunk) {
  if (chunk.use_count() > 1) chunk = std::make_shared<Chunk>(*chunk);
  return *chunk;
}

std::size_t StepStack::size() const {
  std::size_t steps = 0;
  for (const auto& chunk : chunks_)
    steps += chunk->size();
  return steps;
}

// Needs a stack that is not empty. The chunk is made unshared first, since replacing the step's
// pointer in a shared chunk would show in the other stacks.
EditStep& StepStack::back_to_change() {
  std::shared_ptr<EditStep>& newest = own(chunks_.back()).back();
  if (newest.use_count() > 1) newest = std::make_shared<EditStep>(*newest);
  return *newest;
}

std::uint64_t StepStack::payload() const {
  std::uint64_t bytes = 0;
  for (const auto& chunk : chunks_) {
    for (const auto& step : *chunk)
      bytes += step->size();
  }
  return bytes;
}

void StepStack::push_back(EditStep step) {
  if (chunks_.empty() || chunks_.back()->size() >= kStepChunk) {
    chunks_.push_back(std::make_shared<Chunk>());
    chunks_.back()->reserve(kStepChunk);
  }
  own(chunks_.back()).push_back(std::make_shared<EditStep>(std::move(step)));
}

// A step no other history holds moves out; a shared one is copied.
EditStep StepStack::take_back() {
  // Needs a stack that is not empty. If the chunk was shared, the copy made here also holds its
  // steps, so the count tested below is above 1 and the step is copied out.
  Chunk& chunk = own(chunks_.back());
  std::shared_ptr<EditStep> newest = std::move(chunk.back());
  chunk.pop_back();
  // Dropping the emptied chunk keeps `empty`, `front` and `back` right, as they rely on no chunk
  // being empty.
  if (chunk.empty()) chunks_.pop_back();
  if (newest.use_count() > 1) return *newest;
  return std::move(*newest);
}

void StepStack::pop_front() {
  Chunk& chunk = own(chunks_.front());
  chunk.erase(chunk.begin());
  if (chunk.empty()) chunks_.erase(chunks_.begin());
}

// `text` is the text a change starts from. With redo steps, the newest of them has to start from
// that text; otherwise the newest undo step has to end at it. With both stacks empty, the default
// `true` stands.
HistoryFit EditHistory::fit(std::string_view text, bool caret_only) const {
  HistoryFit f;
  f.top_fits = !undo.empty() && undo.back().fits_after(text);
  if (!redo.empty())
    f.history_fits = redo.back().fits_before(text);
  else if (!undo.empty())
    f.history_fits = f.top_fits;
  f.text_empty = text.empty();
  f.caret_only = caret_only;
  return f;
}

void EditHistory::clear() {
  undo.clear();
  redo.clear();
  payload_bytes = 0;
  open = OpenStep::Closed;
}

bool EditHistory::start_change(bool rich, HistoryFit fit, StepKind kind) {
  if (fit.history_fits) {
    // Subtracted while the redo steps are still there to be measured; `payload_bytes` counts both
    // stacks.
    payload_bytes -= redo.payload();
    redo.clear();
  } else {
    clear();
  }
  // Read before `open` takes its new value, or the change would be judged by the state it leaves
  // itself. After a clear the state is `Closed`, so nothing joins.
  const bool joinable = may_join(open, kind);
  open = open_after(rich, fit, kind);
  return joinable;
}

bool EditHistory::joins_newest(StepKind kind, HistoryFit fit, const StepStateView& before) const {
  // A history that no longer fits is cleared, which closes it.
  return fit.history_fits && may_join(open, kind) && fit.top_fits && fit.caret_only &&
         !undo.empty() && same_state(undo.back().after, before);
}

template <class MidOf>
void EditHistory::push_with(bool rich, EditStep step, HistoryFit fit, StepKind kind,
                            const MidOf& mid_of) {
  const bool joinable = start_change(rich, fit, kind);
  // A caret moved or a style changed since the newest step makes the states differ, and the change
  // then gets a step of its own.
  if (joinable && fit.top_fits && fit.caret_only && !undo.empty() &&
      same_state(undo.back().after, view_of(step.before))) {
    EditStep& newest = undo.back_to_change();
    // The old size comes off before the step grows and the new size goes on after, which keeps the
    // total in line with the steps.
    payload_bytes -= newest.size();
    const auto [lo, hi] = join_range(newest, step);
    const std::string mid = mid_of(lo, hi);
    newest.absorb(mid, std::move(step));
    payload_bytes += newest.size();
  } else {
    payload_bytes += step.size();
    undo.push_back(std::move(step));
  }
  trim();
}

// `old_text` is the whole text before this change, which is also the text between the newest step
// and this one.
void EditHistory::push(bool rich, EditStep step, HistoryFit fit, StepKind kind,
                       std::string_view old_text) {
  push_with(rich, std::move(step), fit, kind, [&](std::uint64_t lo, std::uint64_t hi) {
    return std::string(old_text.substr(lo, hi - lo));
  });
}

void EditHistory::push_replace(bool rich, EditStep step, HistoryFit fit, StepKind kind,
                               const ReplacePieces& pieces) {
  push_with(rich, std::move(step), fit, kind,
            [&](std::uint64_t lo, std::uint64_t hi) { return replaced_mid(pieces, lo, hi); });
}

// Call only after `joins_newest` returned true for the same kind and fit: the join is not tested
// again, and an empty undo stack has no newest step to change.
void EditHistory::join_replace(bool rich, const EditStep& step, HistoryFit fit, StepKind kind,
                               const ReplacePieces& pieces, const StepStateView& after) {
  (void)start_change(rich, fit, kind);
  EditStep& newest = undo.back_to_change();
  payload_bytes -= newest.size();
  const auto [lo, hi] = join_range(newest, step);
  newest.absorb_text(replaced_mid(pieces, lo, hi), step);
  assign_state(newest.after, after);
  payload_bytes += newest.size();
  trim();
}

void EditHistory::trim() {
  // The newest step stays even when it alone exceeds the payload limit. Both callers have emptied
  // the redo stack by now, so the total is that of the undo steps.
  while (undo.size() >= 2 && (undo.size() > kUndoSteps || payload_bytes > kUndoPayloadBytes)) {
    payload_bytes -= undo.front().size();
    undo.pop_front();
  }
}

// Any reference or pointer into the previous history may belong to another buffer after this call;
// use the one returned.
EditHistory& EditBuffer::own_history() {
  if (!history)
    history = std::make_shared<EditHistory>();
  else if (history.use_count() > 1)
    history = std::make_shared<EditHistory>(*history);
  return *history;
}

EditSnapshot EditBuffer::snapshot() const {
  return {styles, blocks, soft_breaks, shared_text(text), anchor, head};
}

void EditBuffer::record_edit(std::optional<EditSnapshot> snap, StepKind kind) {
  if (!snap || secure || !std::holds_alternative<GroupIdle>(group_start)) return;
  // A change of the caret or selection alone makes no step.
  if (snap->text->view() == text.view() && snap->styles == styles &&
      same_blocks(snap->blocks, blocks) && snap->soft_breaks == soft_breaks)
    return;
  EditStep step = EditStep::between(*snap, text, {styles, blocks, soft_breaks, anchor, head});
  // Measured on the old text and on the history as it stands, before `own_history` might copy it.
  // Without a history, an empty one supplies the values.
  const HistoryFit fit = history ? history->fit(*snap->text, snap->anchor == snap->head)
                                 : EditHistory().fit(*snap->text, snap->anchor == snap->head);
  own_history().push(rich, std::move(step), fit, kind, *snap->text);
}

void EditBuffer::seal_history() {
  // The test comes first so that an already closed history is not copied for nothing.
  if (history && history->open != OpenStep::Closed) own_history().open = OpenStep::Closed;
}

void EditBuffer::restore(const StepState& side) {
  anchor = side.anchor;
  head = side.head;
  styles = side.styles;
  blocks = side.blocks;
  soft_breaks = side.soft_breaks;
}

void EditBuffer::undo() {
  replay_step(true);
}

void EditBuffer::redo() {
  replay_step(false);
}

// Undo takes the newest step off the undo stack and puts back the text it
// removed; redo takes it off the redo stack and puts back what it inserted.
// Either hands the step to the other stack; a step that no longer fits the
// text clears the history.
void EditBuffer::replay_step(bool undoing) {
  if (secure || !std::holds_alternative<GroupIdle>(group_start)) return;
  seal_history();
  // During a composition, undo or redo only cancels it and takes no step.
  if (composition) {
    cancel_composition();
    return;
  }
  EditHistory& h = own_history();
  if (undoing ? h.undo.empty() : h.redo.empty()) return;
  EditStep step = undoing ? h.undo.take_back() : h.redo.take_back();
  if (!(undoing ? step.fits_after(text) : step.fits_before(text))) {
    h.clear();
    return;
  }
  // Both names refer into `step`, so it may be moved to the other stack only after the text is
  // replaced.
  const SharedText& present = undoing ? step.inserted : step.removed;
  const SharedText& restored = undoing ? step.removed : step.inserted;
  replace_text(step.start, present->size(), *restored);
  // Follows the text replacement because the saved spans and caret are offsets into the restored
  // text.
  restore(undoing ? step.before : step.after);
  typing_styles.reset();
  normalize();
  // `payload_bytes` stays as it is, since the step only changes stacks. The history was sealed
  // above, so the next typing starts a new step.
  if (undoing) {
    h.redo.push_back(std::move(step));
  } else {
    h.undo.push_back(std::move(step));
  }
}

}  // namespace tarn
