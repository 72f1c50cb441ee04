/*
 * Keeps a stack of memo frames for each thread: MemoScope::begin pushes one around a store, and
 * finish pops it and gives the store back. Within a frame, begin_dep_list opens a section,
 * read_layout and memo_record_deps add reads to the innermost one, and finish_dep_list closes it
 * and passes its reads to the section around it. Access to the stack goes through Borrow, which is
 * fatal when nested, so a function holding one must not call another that takes one.
 */
#include "tarn/memo/scope.h"

#include <bit>
#include <unordered_map>

#include "base/fatal.h"
#include "base/key_hasher.h"
#include "tarn/states/state_reads.h"

namespace tarn {

namespace {

struct MemoFrame {
  MemoStore store;
  std::uint64_t environment_hash = 0;
  std::optional<std::uint64_t> current;
  std::vector<std::vector<MemoDep>> dep_stack;
  CompareContext compare;
  // What recording did to the frame, for the commit's reuse decision.
  bool path_marked = false;
  // A key read only as a rectangle maps to nothing; a key tested through a predicate maps to the
  // latest one.
  std::unordered_map<std::string, std::optional<RectPredicate>, KeyPathHash, std::equal_to<>>
      read_keys;
};

// The memo stack of the thread: one record behind one borrow flag, for the
// memoised parts of a view and the dependency sections alike.
struct MemoContext {
  std::vector<MemoFrame> frames;
  bool borrowed = false;
};

// Kept outside ThreadSlot and without a destructor, so it can still be read after the slot is
// destroyed at thread exit.
thread_local bool context_released = false;

struct ThreadSlot {
  MemoContext context;
  ~ThreadSlot() { context_released = true; }
};

class Borrow {
 public:
  Borrow() {
    // Must come before `slot` is used, because touching a thread_local object after its
    // destruction is undefined.
    if (context_released) base::fatal("memo stack used after its thread's release");
    thread_local ThreadSlot slot;
    context_ = &slot.context;
    if (context_->borrowed) base::fatal("memo stack already borrowed");
    context_->borrowed = true;
  }
  ~Borrow() { context_->borrowed = false; }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;

  // The pointer is good only until `frames` is next pushed to or popped, since growth may move the
  // frames.
  MemoFrame* top() const { return context_->frames.empty() ? nullptr : &context_->frames.back(); }
  MemoContext* operator->() const { return context_; }

 private:
  MemoContext* context_;
};

// A colour enters the hash as its 16 bytes.
void write_color(base::KeyHasher& h, const Color& c) {
  auto bytes = std::bit_cast<std::array<std::uint8_t, 16>>(c);
  h.write_bytes(bytes);
}

void register_dep(MemoFrame& frame, const MemoDep& dep) {
  if (std::holds_alternative<OnPathDep>(dep)) {
    frame.path_marked = true;
  } else if (const auto* d = std::get_if<LayoutRectDep>(&dep)) {
    // try_emplace leaves an earlier predicate in place, while a test below replaces what is there,
    // so a plain read never erases a predicate.
    frame.read_keys.try_emplace(d->key);
  } else if (const auto* t = std::get_if<LayoutTestDep>(&dep)) {
    frame.read_keys.insert_or_assign(t->key, t->predicate);
  } else if (std::holds_alternative<SelectionRectsDep>(dep)) {
    frame.read_keys.try_emplace(std::string(kSelectionKey));
  }
}

}  // namespace

std::uint64_t environment_hash(const BuildEnvironment& env) {
  base::KeyHasher h;
  // Only the colours chosen by the selector's low bit are hashed: indexes 0 and 2 when it is even,
  // 1 and 3 when odd. Changing the other two leaves the hash as it was.
  write_color(h, env.colors[env.selector & 1]);
  write_color(h, env.colors[2 + (env.selector & 1)]);
  h.write(env.selector);
  h.write(std::bit_cast<std::uint32_t>(env.scale));
  h.write(env.flag_a);
  h.write(env.flag_b);
  // Presence is written first, so an absent override and a present one feed the hasher different
  // sequences.
  h.write(env.theme_override ? 1 : 0);
  if (env.theme_override) {
    h.write(env.theme_override->kind);
    h.write(env.theme_override->value);
  }
  h.write_bytes(std::bit_cast<std::array<std::uint8_t, 16>>(env.extra));
  h.write(env.text_system[0]);
  h.write(env.text_system[1]);
  return h.finish();
}

void MemoScope::begin(MemoStore store, BuildEnvironment env) {
  Borrow context;
  // Runs with the stack borrowed, so a call from here back into the memo functions would be fatal.
  store.begin_build();
  MemoFrame& frame = context->frames.emplace_back();
  frame.store = std::move(store);
  frame.environment_hash = environment_hash(env);
}

MemoStore MemoScope::finish() {
  // Declared outside the block so that the frame's contents are destroyed after the borrow ends;
  // the fatal check also runs unborrowed.
  std::optional<MemoFrame> frame;
  {
    Borrow context;
    if (!context->frames.empty()) {
      frame = std::move(context->frames.back());
      context->frames.pop_back();
    }
  }
  if (!frame) base::fatal("memo scope");
  return std::move(frame->store);
}

MemoFramePopGuard::~MemoFramePopGuard() {
  if (!armed_) return;
  // Declared before the borrow, hence destroyed after it, so the frame's contents go once the
  // stack is free again.
  std::optional<MemoFrame> frame;
  Borrow context;
  if (context->frames.empty()) return;
  frame = std::move(context->frames.back());
  context->frames.pop_back();
}

MemoKeyRestoreGuard::MemoKeyRestoreGuard() : saved_(memo_current_hash()) {}

MemoKeyRestoreGuard::~MemoKeyRestoreGuard() {
  // Writes to whichever frame is on top now, so frames pushed since the guard was made must be
  // gone by this point.
  if (armed_) memo_set_current(saved_);
}

std::optional<std::uint64_t> memo_environment_hash() {
  Borrow context;
  if (MemoFrame* top = context.top()) return top->environment_hash;
  return std::nullopt;
}

std::optional<std::uint64_t> memo_current_hash() {
  Borrow context;
  MemoFrame* top = context.top();
  // Nothing means either that no frame is open or that the open one has no current hash.
  return top ? top->current : std::nullopt;
}

std::optional<std::uint64_t> memo_set_current(std::optional<std::uint64_t> hash) {
  Borrow context;
  MemoFrame* top = context.top();
  if (!top) return std::nullopt;
  return std::exchange(top->current, hash);
}

void memo_set_compare_context(CompareContext compare) {
  Borrow context;
  if (MemoFrame* top = context.top()) top->compare = std::move(compare);
}

bool memo_path_marked() {
  Borrow context;
  MemoFrame* top = context.top();
  return top && top->path_marked;
}

bool memo_key_registered(std::string_view key) {
  Borrow context;
  MemoFrame* top = context.top();
  return top && top->read_keys.contains(key);
}

LayoutAnswer read_layout(std::string_view key) {
  Borrow context;
  MemoFrame* top = context.top();
  if (!top) return std::nullopt;
  const auto found = top->compare.layout.find(key);
  const LayoutAnswer answer = found == top->compare.layout.end() ? std::nullopt : found->second;
  // Absence is recorded too, with present 0, so the record stops holding once the key gains a
  // rectangle.
  const MemoDep dep = LayoutRectDep{std::string(key), answer ? 1u : 0u, answer.value_or(Rect{})};
  if (!top->dep_stack.empty()) append_new_deps(top->dep_stack.back(), std::span(&dep, 1));
  register_dep(*top, dep);
  return answer;
}

std::vector<std::string> memo_read_keys() {
  Borrow context;
  MemoFrame* top = context.top();
  std::vector<std::string> keys;
  if (!top) return keys;
  keys.reserve(top->read_keys.size());
  // The keys come in the hash map's unspecified order, and include kSelectionKey if selection
  // rectangles were read.
  for (const auto& entry : top->read_keys)
    keys.push_back(entry.first);
  return keys;
}

bool begin_dep_list() {
  Borrow context;
  MemoFrame* top = context.top();
  if (!top) return false;
  top->dep_stack.emplace_back();
  return true;
}

void memo_record_deps(std::span<const MemoDep> deps) {
  if (deps.empty()) return;
  Borrow context;
  MemoFrame* top = context.top();
  if (!top) return;
  // A part handed out again outside any section still has its reads
  // answered by the next commit, or the next build would find them gone.
  for (const MemoDep& dep : deps)
    register_dep(*top, dep);
  if (!top->dep_stack.empty()) append_new_deps(top->dep_stack.back(), deps);
}

// `pushed` must be what the matching begin_dep_list returned. Passing true without a push would
// take the list of an enclosing section.
std::vector<MemoDep> finish_dep_list(bool pushed) {
  std::vector<StateCellRead> reads = state_read_end();
  Borrow context;
  MemoFrame* top = context.top();
  std::vector<MemoDep> list;
  if (pushed && top && !top->dep_stack.empty()) {
    list = std::move(top->dep_stack.back());
    top->dep_stack.pop_back();
  }
  for (const StateCellRead& read : reads)
    list.push_back(StateReadDep{read.version, read.id});
  // The list may already contain state reads passed up by nested sections. A cell read both there
  // and here, say cell 4 at versions 8 and 9, leaves one record at version 8.
  dedupe_state_reads(list);
  // The finished list is off the stack by now, so back() is the enclosing section, which thereby
  // depends on everything the nested one read.
  if (top && !top->dep_stack.empty()) append_new_deps(top->dep_stack.back(), list);
  return list;
}

bool deps_still_hold(std::span<const MemoDep> deps) {
  // Most memoised parts read nothing of the window: they are asked once a
  // part every build, and an empty list holds with or without a frame.
  if (deps.empty()) return true;
  Borrow context;
  MemoFrame* top = context.top();
  // Without a frame there are no current values to compare with, and the list counts as holding.
  if (!top) return true;
  for (const MemoDep& dep : deps) {
    // Stops at the first record that fails. Predicates of layout tests run here under the borrow,
    // so they must not call read_layout or other memo functions.
    if (!dep_still_holds(top->compare, dep)) return false;
  }
  return true;
}

}  // namespace tarn
