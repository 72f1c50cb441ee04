/*
 * Keeps a history of where named nodes stood and how opaque they were, as a stream of changes that
 * can be replayed. tape_record_frame first tries record_rewritten, which looks only at the nodes a
 * feed lists, and falls back to record_whole, which walks the tree; both end in write_entry. The
 * frame's word count then goes into a mark, trim_frames folds old frames into base_states, and
 * tape_compact renumbers the slots once there are many. rewind_states_at replays the words on top
 * of base_states. The free functions take no lock; RewindTape calls them under its mutex.
 */
#include "tarn/runtime/tooling/rewind_tape.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/fatal.h"
#include "tarn/el/commit_helpers.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

// Keeps a tape with few slots from being compacted over and over: after a compaction 1000 slots
// give a threshold of 4096, 3000 give 6000.
constexpr std::uint64_t kMinCompactionThreshold = 4096;

std::uint32_t slot_of(std::uint32_t word) {
  return word >> 5;
}
std::uint32_t flags_of(std::uint32_t word) {
  return word & kTapeAllFields;
}

TapeValues encode(const PaintedRecord& p) {
  return {tape_encode(p.rect.x, 100.0f), tape_encode(p.rect.y, 100.0f),
          tape_encode(p.rect.width, 100.0f), tape_encode(p.rect.height, 100.0f),
          tape_encode(p.opacity, 1000.0f)};
}

std::uint32_t take_word(std::deque<std::uint32_t>& words) {
  if (words.empty()) base::fatal("Out of bounds access");
  const std::uint32_t w = words.front();
  words.pop_front();
  return w;
}

// The name the tape knows a node by: its label, else its key.
const std::string* node_name(const RetainedNode& node) {
  if (node.semantics && (*node.semantics)->label) return &*(*node.semantics)->label;
  return node.key ? &*node.key : nullptr;
}

std::uint32_t slot_for(RewindTapeRecord& tape, std::uint64_t id, const std::string& name) {
  // A new slot takes the next index, so each per-slot vector below must grow by one entry here. A
  // known id keeps its slot and the name it first came with, even if its label has changed since.
  const auto [at, fresh] =
      tape.slot_index.try_emplace(id, static_cast<std::uint32_t>(tape.slot_names.size()));
  if (!fresh) return at->second;
  tape.slot_names.push_back(name);
  tape.name_bytes += name.size();
  tape.last_values.push_back({kTapeUnset, kTapeUnset, kTapeUnset, kTapeUnset, kTapeUnset});
  tape.stamps.push_back(0);
  tape.base_states.emplace_back();
  tape.slot_nodes.push_back(0);
  return at->second;
}

// The generation of the last frame that met the slot.
std::uint32_t stamp_of(const RewindTapeRecord& tape, std::uint32_t slot) {
  const std::uint32_t stamp = tape.stamps[slot];
  // Say whole frame 5 stamps its slots 5 and two frames of rewritten records follow: the group
  // stands at 7, and those stamps read as 7 untouched. The test for 0 keeps a slot never met out
  // of the group.
  return stamp != 0 && stamp == tape.group_stamp ? tape.group_generation : stamp;
}

// The slot's word and operands for the fields that differ from its last
// values (all of them after `all`); nothing when none differs.
void write_entry(RewindTapeRecord& tape, std::uint32_t slot, const TapeValues& values, bool all) {
  std::uint32_t flags = kTapeAllFields;
  // A fresh slot cannot rely on the comparison: kTapeUnset is also what a value saturated
  // downwards encodes to, so a field could be missed.
  if (!all) {
    flags = 0;
    for (std::uint32_t f = 0; f < values.size(); ++f)
      if (values[f] != tape.last_values[slot][f]) flags |= 1u << f;
    if (flags == 0) return;
  }
  // Slot 3 moving from x 1.00 to 1.01 writes 3 << 5 | 1 = 97, then 101. Readers count on the
  // operands being in field order.
  tape.words.push_back(slot << 5 | flags);
  for (std::uint32_t f = 0; f < values.size(); ++f)
    if ((flags & (1u << f)) != 0) tape.words.push_back(static_cast<std::uint32_t>(values[f]));
  tape.last_values[slot] = values;
}

void record_node(RewindTapeRecord& tape, const RetainedNode& node, std::uint32_t index,
                 const PaintedRecord& painted, const std::string& name) {
  const TapeValues values = encode(painted);
  const std::uint32_t slot = slot_for(tape, node.node_id, name);
  // A node id is recorded once a frame: the first node with it wins.
  if (tape.stamps[slot] == tape.generation) return;
  const std::uint32_t previous = stamp_of(tape, slot);
  tape.stamps[slot] = tape.generation;
  tape.slot_nodes[slot] = index;
  tape.current_seen.push_back(slot);
  // A partial entry only makes sense for a slot met in the frame just before; after a gap a gone
  // word has cleared its state, so all fields are written. The test for 0 matters in generation 1,
  // where 0 + 1 would pass for the frame before.
  write_entry(tape, slot, values, !(previous != 0 && previous + 1 == tape.generation));
}

// Folds the oldest kept frame into the base states.
void fold_oldest(RewindTapeRecord& tape) {
  const TapeMark mark = tape.marks.front();
  tape.marks.pop_front();
  // `taken` counts operands as well as entry words, since mark.words covers both; without the
  // inner ++taken the loop would run into the next frame.
  for (std::uint32_t taken = 0; taken < mark.words; ++taken) {
    const std::uint32_t word = take_word(tape.words);
    TapeBase& base = tape.base_states.at(slot_of(word));
    const std::uint32_t flags = flags_of(word);
    if (flags == 0) {
      base.present = false;
      continue;
    }
    if (!base.present) base.values = {};
    for (std::uint32_t f = 0; f < base.values.size(); ++f) {
      if ((flags & (1u << f)) == 0) continue;
      base.values[f] = static_cast<std::int32_t>(take_word(tape.words));
      ++taken;
    }
    base.present = true;
  }
}

// The newest frame stays even if it alone is over the budget. With a window of 10 at time 25, a
// frame at 14 is folded and one at 15 is still inside.
void trim_frames(RewindTapeRecord& tape, double time) {
  while (tape.marks.size() >= 2) {
    const bool in_window = !(time - tape.window_s > tape.marks.front().time);
    if (in_window && tape_memory_estimate(tape) <= tape.budget_bytes) return;
    fold_oldest(tape);
  }
}

void reset_threshold(RewindTapeRecord& tape) {
  tape.compaction_threshold =
      std::max<std::uint64_t>(2 * tape.slot_names.size(), kMinCompactionThreshold);
}

// Calls `visit` with every word that opens an entry or says a slot is
// gone, stepping over operands.
template <class Visit>
void for_each_entry_word(std::deque<std::uint32_t>& words, Visit&& visit) {
  // The step is worked out after `visit` has run, so a visitor that rewrites the word must keep
  // its field bits. Two field bits mean a step of 3.
  for (std::size_t i = 0; i < words.size(); i += 1 + std::popcount(flags_of(words[i])))
    visit(words[i]);
}

template <class T>
void keep_live(std::vector<T>& list, const std::vector<std::uint32_t>& map) {
  // Works in place: `kept` never passes `slot`, so no entry is overwritten before it is read, and
  // the order matches the new numbers in `map`.
  std::size_t kept = 0;
  for (std::size_t slot = 0; slot < list.size(); ++slot) {
    if (map[slot] == kRemovedSlot) continue;
    if (kept != slot) list[kept] = std::move(list[slot]);
    ++kept;
  }
  list.resize(kept);
}

void apply_word(std::vector<std::optional<TapeValues>>& states,
                std::deque<std::uint32_t>::const_iterator& at,
                std::deque<std::uint32_t>::const_iterator end) {
  const std::uint32_t word = *at++;
  std::optional<TapeValues>& state = states.at(slot_of(word));
  const std::uint32_t flags = flags_of(word);
  if (flags == 0) {
    state.reset();
    return;
  }
  TapeValues values = state.value_or(TapeValues{});
  for (std::uint32_t f = 0; f < values.size(); ++f) {
    if ((flags & (1u << f)) == 0) continue;
    if (at == end) base::fatal("Out of bounds access");
    values[f] = static_cast<std::int32_t>(*at++);
  }
  state = values;
}

}  // namespace

std::int32_t tape_encode(float value, float unit) {
  const float scaled = std::round(value * unit);
  if (std::isnan(scaled)) return 0;
  // Casting a float that is out of range is undefined, so these tests come first. The largest
  // int32 has no exact float, hence >= 2^31 here, while -2^31 is exact and may pass.
  if (scaled >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (scaled < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(scaled);
}

std::uint64_t tape_memory_estimate(const RewindTapeRecord& tape) {
  return 16 * tape.marks.size() + 4 * tape.words.size() + tape.name_bytes +
         80 * tape.slot_names.size();
}

// The slots of the rewritten nodes, when the frame before met every one of
// them from the same node; none when some was not (the frame is recorded
// whole then). A rewritten node that is another node's duplicate id is
// left out, as the whole frame leaves it.
std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> rewritten_slots(
    const RewindTapeRecord& tape, std::span<const RetainedNode> nodes,
    std::span<const std::uint32_t> rewritten) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const std::uint32_t i : rewritten) {
    if (i >= nodes.size() || node_name(nodes[i]) == nullptr) continue;
    const auto found = tape.slot_index.find(nodes[i].node_id);
    if (found == tape.slot_index.end() || stamp_of(tape, found->second) != tape.generation)
      return std::nullopt;
    if (tape.slot_nodes[found->second] == i) out.emplace_back(i, found->second);
  }
  return out;
}

// The nodes stand as the last frame had them: only the rewritten records
// may differ, and every slot met then is met again.
bool record_rewritten(RewindTapeRecord& tape, std::span<const RetainedNode> nodes,
                      std::span<const PaintedRecord> painted, std::span<const std::uint8_t> shown,
                      const TapeFeed& feed) {
  // Visibility flags are not looked at here, so a frame that brings some goes the whole way. At
  // the last generation this declines too, which leaves the wrap to record_whole.
  if (!tape.fed || tape.fed->first != feed.commit || !shown.empty() ||
      nodes.size() != painted.size() || tape.group_generation != tape.generation ||
      tape.generation == std::numeric_limits<std::uint32_t>::max())
    return false;
  std::span<const std::uint32_t> rewritten;
  // The same pass again leaves `rewritten` empty and the frame gets no words. Pass 8 after 7 uses
  // the list; pass 9 after 7 has missed one, so the list would not cover all changes.
  if (feed.pass != tape.fed->second) {
    if (feed.all || feed.pass != tape.fed->second + 1) return false;
    rewritten = feed.rewritten;
  }
  // Resolved before anything is changed, so that a refusal leaves the tape fit for record_whole.
  const auto slots = rewritten_slots(tape, nodes, rewritten);
  if (!slots) return false;
  ++tape.generation;
  // Moving the group on counts each slot of the last frame as met again, which is why
  // previous_seen can stay as it is.
  tape.group_generation = tape.generation;
  tape.current_seen.clear();
  for (const auto& [i, slot] : *slots)
    write_entry(tape, slot, encode(painted[i]), false);
  return true;
}

void record_whole(RewindTapeRecord& tape, std::span<const RetainedNode> nodes,
                  std::span<const PaintedRecord> painted, std::span<const std::uint8_t> shown) {
  tape.generation =
      tape.generation == std::numeric_limits<std::uint32_t>::max() ? 1 : tape.generation + 1;
  // After a wrap, no stamp reads through the group.
  if (tape.generation == 1) tape.group_stamp = 0;
  tape.current_seen.clear();
  // When the lists differ in length no node is recorded, and the loop below writes the slots of
  // the frame before as gone.
  if (nodes.size() == painted.size()) {
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
      const std::string* name = node_name(nodes[i]);
      if (name == nullptr || (i < shown.size() && shown[i] == 0)) continue;
      record_node(tape, nodes[i], i, painted[i], *name);
    }
  }
  // Has to run before the swap, while previous_seen still holds the slots of the frame before.
  for (const std::uint32_t slot : tape.previous_seen)
    if (stamp_of(tape, slot) != tape.generation) tape.words.push_back(slot << 5);
  std::swap(tape.previous_seen, tape.current_seen);
  // Set only after the nodes are done: until then the old group lets stamps of the frame before
  // read as its generation.
  tape.group_stamp = tape.generation;
  tape.group_generation = tape.generation;
}

void tape_record_frame(RewindTapeRecord& tape, double time, float width, float height,
                       std::span<const RetainedNode> nodes, std::span<const PaintedRecord> painted,
                       std::span<const std::uint8_t> shown, const std::optional<TapeFeed>& feed) {
  if (tape.paused) return;
  tape.viewport_width = width;
  tape.viewport_height = height;
  tape.open_frame = std::pair{time, static_cast<std::uint64_t>(tape.words.size())};
  if (!feed || !record_rewritten(tape, nodes, painted, shown, *feed))
    record_whole(tape, nodes, painted, shown);
  // Set after recording, since record_rewritten compares with the old value. A frame without a
  // feed clears it, so the next one is recorded whole.
  tape.fed = feed ? std::optional(std::pair{feed->commit, feed->pass}) : std::nullopt;
  const std::uint64_t opened = tape.open_frame->second;
  tape.open_frame.reset();
  tape.marks.push_back({time, static_cast<std::uint32_t>(tape.words.size() - opened)});
  // Trimming comes before compaction because folding can release the last word that mentions a
  // slot.
  trim_frames(tape, time);
  if (tape.slot_names.size() >= tape.compaction_threshold) {
    tape_compact(tape);
    reset_threshold(tape);
  }
}

// A slot survives if the latest frame met it, its base state is present or a kept word names it.
// Slot numbers a caller took earlier, such as indices into the result of rewind_states_at, no
// longer hold afterwards.
void tape_compact(RewindTapeRecord& tape) {
  const std::size_t slots = tape.slot_names.size();
  std::vector<bool> live(slots, false);
  for (const std::uint32_t slot : tape.previous_seen)
    live.at(slot) = true;
  for (std::size_t slot = 0; slot < slots; ++slot)
    if (tape.base_states[slot].present) live[slot] = true;
  for_each_entry_word(tape.words, [&](std::uint32_t word) { live.at(slot_of(word)) = true; });

  // With slots 0 and 2 of three live, the map is 0, kRemovedSlot, 1, and the word 2 << 5 | 4 = 68
  // becomes 1 << 5 | 4 = 36.
  std::vector<std::uint32_t> map(slots, kRemovedSlot);
  std::uint32_t next = 0;
  for (std::size_t slot = 0; slot < slots; ++slot)
    if (live[slot]) map[slot] = next++;
  keep_live(tape.slot_names, map);
  keep_live(tape.last_values, map);
  keep_live(tape.stamps, map);
  keep_live(tape.base_states, map);
  keep_live(tape.slot_nodes, map);
  tape.name_bytes = 0;
  for (const std::string& name : tape.slot_names)
    tape.name_bytes += name.size();
  tape_slots_remap(tape.slot_index, map);
  for (std::uint32_t& slot : tape.previous_seen)
    slot = map[slot];
  tape.current_seen.clear();
  for_each_entry_word(
      tape.words, [&](std::uint32_t& word) { word = map[slot_of(word)] << 5 | flags_of(word); });
}

void tape_trim_memory(RewindTapeRecord& tape) {
  if (tape.paused) return;
  tape_compact(tape);
  reset_threshold(tape);
  tape.slot_index.rehash(0);
  tape.words.shrink_to_fit();
  tape.marks.shrink_to_fit();
  tape.previous_seen.shrink_to_fit();
  tape.current_seen.shrink_to_fit();
}

std::shared_ptr<RewindTape> RewindTape::create(double window_s, std::uint64_t budget_bytes) {
  auto tape = std::make_shared<RewindTape>();
  tape->record_.window_s = window_s;
  tape->record_.budget_bytes = budget_bytes;
  return tape;
}

void RewindTape::record_frame(double time, float width, float height,
                              std::span<const RetainedNode> nodes,
                              std::span<const PaintedRecord> painted,
                              std::span<const std::uint8_t> shown,
                              const std::optional<TapeFeed>& feed) {
  const std::lock_guard guard(lock_);
  tape_record_frame(record_, time, width, height, nodes, painted, shown, feed);
}

void RewindTape::compact() {
  const std::lock_guard guard(lock_);
  tape_compact(record_);
}

void RewindTape::trim_memory() {
  const std::lock_guard guard(lock_);
  tape_trim_memory(record_);
}

// Taking the lock lets a frame that is being recorded finish first; later frames are dropped until
// resume.
void RewindTape::pause() {
  const std::lock_guard guard(lock_);
  record_.paused = true;
}

void RewindTape::resume() {
  const std::lock_guard guard(lock_);
  record_.paused = false;
}

void trim_rewind_tape(const std::shared_ptr<RewindTape>& tape) {
  if (tape) tape->trim_memory();
}

// Takes the bare record, so for a shared tape call it inside RewindTape::read. A frame index past
// the newest gives the newest state.
std::vector<std::optional<TapeElementState>> rewind_states_at(const RewindTapeRecord& tape,
                                                              std::size_t frame) {
  std::vector<std::optional<TapeValues>> states(tape.slot_names.size());
  for (std::size_t slot = 0; slot < states.size(); ++slot)
    if (tape.base_states[slot].present) states[slot] = tape.base_states[slot].values;
  auto at = tape.words.cbegin();
  for (std::size_t f = 0; f <= frame && f < tape.marks.size(); ++f) {
    // Marks hold word counts, not offsets, so a frame's words are found by walking through the
    // frames before it.
    const auto frame_end = at + tape.marks[f].words;
    while (at != frame_end)
      apply_word(states, at, frame_end);
  }
  std::vector<std::optional<TapeElementState>> out(states.size());
  for (std::size_t slot = 0; slot < states.size(); ++slot) {
    if (!states[slot]) continue;
    const TapeValues& v = *states[slot];
    out[slot] = TapeElementState{tape.slot_names[slot], v[0] / 100.0f, v[1] / 100.0f,
                                 v[2] / 100.0f,         v[3] / 100.0f, v[4] / 1000.0f};
  }
  return out;
}

}  // namespace tarn
