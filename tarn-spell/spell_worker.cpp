/*
 * Checks words on a detached background thread and leaves the answers for other threads to
 * collect. A posted request travels through a channel to the worker loop, which gathers what is
 * queued into one batch. The batch loses its outdated requests, is checked as a single text, and
 * its replies are appended to a list under a lock. Only a misspelling then advances the serial and
 * wakes windows. Learned words come in by a second locked list, drained before each batch is
 * checked.
 */
#include "tarn-spell/spell_worker.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "base/channel.h"
#include "base/thread_name.h"
#include "tarn-spell/checker_set.h"
#include "tarn-spell/spelling_languages.h"

namespace tarn {
namespace {

struct ReplyList {
  std::mutex lock;
  std::vector<SpellReply> replies;
};

// The worker may still run while the process exits: what it reaches is
// never destroyed.
ReplyList& spell_replies() {
  static ReplyList& list = *new ReplyList;
  return list;
}

// An atomic integer has a trivial destructor, so a plain static stays usable while the process
// exits.
std::atomic<std::uint64_t>& results_serial() {
  static std::atomic<std::uint64_t> serial{0};
  return serial;
}

struct LearnedWords {
  std::mutex lock;
  std::vector<std::string> words;
};

LearnedWords& learned_words() {
  static LearnedWords& words = *new LearnedWords;
  return words;
}

void spell_worker_loop(const base::Receiver<SpellRequest>& receiver) {
  while (std::optional<SpellRequest> first = receiver.recv()) {
    std::vector<SpellRequest> batch;
    batch.push_back(*std::move(first));
    // Requests that queued up during the previous check join this batch, so they share one pass
    // through the dictionaries.
    while (std::optional<SpellRequest> more = receiver.try_recv())
      batch.push_back(*std::move(more));
    check_spell_requests(std::move(batch));
  }
}

// The sending end, set once; empty when the thread could not start. Never
// cleared, so the worker runs as long as the process.
const std::optional<base::Sender<SpellRequest>>& spell_worker_sender() {
  // Initialization of a function static runs once even when several threads arrive together. A
  // failed start is remembered as an empty optional, so later calls do not try again.
  static const std::optional<base::Sender<SpellRequest>>& sender =
      *[]() -> std::optional<base::Sender<SpellRequest>>* {
    auto [tx, rx] = base::channel<SpellRequest>();
    try {
      std::thread worker([rx = std::move(rx)] {
        base::set_thread_name("tarn-spell");
        spell_worker_loop(rx);
      });
      // Named before the first request is posted: whoever waits for the
      // worker to finish finds it from then on, not once it first runs.
      base::set_started_thread_name(worker, "tarn-spell");
      worker.detach();
    } catch (const std::system_error&) {
      return new std::optional<base::Sender<SpellRequest>>;
    }
    return new std::optional<base::Sender<SpellRequest>>(std::move(tx));
  }();
  return sender;
}

void take_learned_words() {
  std::vector<std::string> words;
  {
    LearnedWords& learned = learned_words();
    std::lock_guard guard(learned.lock);
    // Swapping keeps the lock short: the dictionaries are called after it is released, so a thread
    // teaching a word does not wait for them.
    words.swap(learned.words);
  }
  for (const std::string& word : words)
    checker_set_add_to_session(word);
}

// Sets the pending bit; only a cell that was idle and open is called.
void wake_window(const std::weak_ptr<WakeTarget>& weak) {
  // The shared pointer keeps the target alive until its wake function has returned.
  const std::shared_ptr<WakeTarget> target = weak.lock();
  if (!target) return;
  // Setting the bit and reading the old flags is one atomic step, so of two wakes racing on an
  // idle target just one sees zero and makes the call.
  const std::uint8_t before = target->flags.fetch_or(WakeTarget::kPending);
  if (before == 0 && target->wake) target->wake();
}

}  // namespace

void send_spell_request(std::uint64_t generation, std::vector<std::string> words,
                        const std::shared_ptr<WakeTarget>& wake) {
  const std::optional<base::Sender<SpellRequest>>& sender = spell_worker_sender();
  if (!sender) return;
  (void)sender->send(SpellRequest{std::move(words), generation, wake});
}

std::vector<SpellReply> take_spell_replies() {
  ReplyList& list = spell_replies();
  std::lock_guard guard(list.lock);
  return std::exchange(list.replies, {});
}

// The acquire load pairs with the increment made after the replies are stored: a reader that sees
// the new value can also see those replies, unless they were already taken.
std::uint64_t spell_results_serial() {
  return results_serial().load(std::memory_order_acquire);
}

std::vector<std::pair<std::string, std::vector<SpellRange>>> check_spelling_batch(
    std::span<const std::string_view> words) {
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += words[i];
  }
  // For "teh", "cat" and "wrld" the text is "teh\ncat\nwrld". Ranges {0,3} and {8,12} would go to
  // the first word as {0,3} and to the third, which starts at byte 8, as {0,4}; "cat" gets none.
  const std::vector<SpellingRange> found = checker_set_check(joined);
  std::vector<std::pair<std::string, std::vector<SpellRange>>> out;
  out.reserve(words.size());
  std::size_t start = 0;
  // The ranges come in text order, so each word takes the run of them
  // that lies before its end.
  std::size_t next = 0;
  for (const std::string_view word : words) {
    const std::size_t end = start + word.size();
    std::vector<SpellRange> ranges;
    // A range is consumed even when it does not fit inside the word. One that crosses a line feed
    // is thus dropped, and the index still moves on to the next word's ranges.
    for (; next < found.size() && found[next].start < end; ++next) {
      const SpellingRange& r = found[next];
      if (r.start >= start && r.end <= end)
        ranges.push_back({static_cast<std::uint32_t>(r.start - start),
                          static_cast<std::uint32_t>(r.end - start)});
    }
    out.emplace_back(std::string(word), std::move(ranges));
    // The extra byte is the line feed between words.
    start = end + 1;
  }
  return out;
}

void check_spell_requests(std::vector<SpellRequest> batch) {
  // Comes before the check so that a word just taught is not reported as misspelled by this batch.
  take_learned_words();
  // Read once, so the filter and the stamp on the replies use the same value even if the
  // generation advances during the check.
  const std::uint64_t generation = spelling_generation();
  std::erase_if(batch, [&](const SpellRequest& r) { return r.generation != generation; });
  // These views point into the strings of the batch, which must stay unchanged until the check has
  // copied the words.
  std::vector<std::string_view> words;
  for (const SpellRequest& request : batch)
    words.insert(words.end(), request.words.begin(), request.words.end());
  if (words.empty()) return;
  std::vector<std::pair<std::string, std::vector<SpellRange>>> checked =
      check_spelling_batch(words);
  bool misspelled = false;
  {
    ReplyList& list = spell_replies();
    std::lock_guard guard(list.lock);
    for (auto& [word, ranges] : checked) {
      misspelled = misspelled || !ranges.empty();
      list.replies.push_back(SpellReply{std::move(word), generation, std::move(ranges)});
    }
  }
  // Replies for a batch without misspellings are stored but announced to nobody; they wait for the
  // next take.
  if (!misspelled) return;
  results_serial().fetch_add(1, std::memory_order_acq_rel);
  // The flag covers the whole batch, so a window whose own words were all right is woken too.
  for (const SpellRequest& request : batch)
    wake_window(request.wake);
}

// This does not wake the worker: the word waits in the list until the next batch arrives.
void teach_spell_worker(std::string word) {
  LearnedWords& learned = learned_words();
  std::lock_guard guard(learned.lock);
  learned.words.push_back(std::move(word));
}

}  // namespace tarn
