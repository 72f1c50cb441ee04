/*
 * Answers image requests from a map of weak entries and decodes misses in the background. load
 * creates an entry and queues a job holding it; a worker decodes, publishes into the entry's live
 * image and then calls notify. Each entry guards its outcome with its own lock, separate from the
 * locks of the cache and the queue. Callers and pending jobs keep entries alive, and a miss is
 * also the moment when dead entries are swept and old pictures evicted.
 */
#include "tarn-image/image_cache.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

#include "base/siphash.h"
#include "base/utf8.h"
#include "platform/os/random.h"
#include "tarn-core/task_pool.h"
#include "tarn-image/decode.h"

namespace tarn {
namespace {

constexpr uint64_t kInlineRgbaPixels = 4096;
constexpr unsigned kMaxImageWorkers = 4;

std::shared_ptr<const std::string> label_of(const ImageSource& source) {
  if (const auto* file = std::get_if<ImageSource::File>(&source.kind)) {
    return std::make_shared<const std::string>(base::utf8_lossy(file->path.native()));
  }
  if (const auto* url = std::get_if<ImageSource::Url>(&source.kind)) {
    return std::make_shared<const std::string>(url->url);
  }
  return nullptr;
}

bool inline_rgba(const ImageSource& source) {
  const auto* rgba = std::get_if<ImageSource::Rgba>(&source.kind);
  // The product is taken in 64 bits so that huge sides cannot wrap into a small count. 64 × 64 is
  // exactly 4096 and qualifies; 64 × 65 does not.
  return rgba != nullptr && uint64_t{rgba->width} * rgba->height <= kInlineRgbaPixels;
}

uint64_t bytes_of(const ImageData& data) {
  uint64_t total = 0;
  for (const MipLevel& level : data.levels)
    total += level.pixels.size();
  if (data.animation) {
    for (const auto& frame : data.animation->frames)
      for (const MipLevel& level : frame)
        total += level.pixels.size();
  }
  return total;
}

base::SipKey random_sip_key() {
  base::SipKey key;
  os::random_bytes(std::as_writable_bytes(std::span(&key, 1)));
  return key;
}

}  // namespace

void ImageEntry::publish(base::Result<ImageData> result) {
  SharedImageData data;
  if (result) data = std::make_shared<const ImageData>(std::move(*result));
  {
    const std::scoped_lock hold(lock_);
    // Checked under the same lock that evict takes, so a decode finishing late cannot record bytes
    // for an evicted entry.
    if (evicted_) return;
    // A failure already kept stays as the outcome even if pixels arrive later, while the bytes and
    // the image below are still updated.
    if (!outcome_) {
      if (data) {
        outcome_.emplace(data);
      } else {
        outcome_.emplace(std::move(result.error()));
      }
    }
    if (data) bytes_ = bytes_of(*data);
  }
  // The live image is updated after lock_ is released, so its code never runs under the entry's
  // lock.
  if (data) image.set_image(std::move(data));
}

uint64_t ImageEntry::bytes() const {
  const std::scoped_lock hold(lock_);
  return bytes_;
}

void ImageEntry::evict() {
  {
    const std::scoped_lock hold(lock_);
    evicted_ = true;
    bytes_ = 0;
    // Only a picture is forgotten; a kept failure still answers error() after eviction. Resetting
    // the outcome also releases this entry's share of the pixels.
    if (outcome_ && std::holds_alternative<SharedImageData>(*outcome_)) outcome_.reset();
  }
  image.clear();
}

void ImageEntry::fail(std::string text) {
  const std::scoped_lock hold(lock_);
  if (!outcome_) outcome_.emplace(std::move(text));
}

std::optional<std::string> ImageEntry::error() const {
  const std::scoped_lock hold(lock_);
  if (!outcome_ || !std::holds_alternative<std::string>(*outcome_)) return std::nullopt;
  return std::get<std::string>(*outcome_);
}

bool ImageEntry::settled() const {
  const std::scoped_lock hold(lock_);
  return outcome_.has_value();
}

CachedImage cached_image_for(const std::shared_ptr<ImageEntry>& entry) {
  LiveImage image = entry->image;
  // The owner is set on the copy, so a caller holding just the image keeps the entry alive. Set on
  // entry->image, it would make the entry hold itself and never expire.
  image.set_owner(entry);
  return CachedImage{entry, std::move(image)};
}

base::Result<ImageData> decode_catching_panics(const ImageSource& source,
                                               const ImageDecoder& decode) {
  // An exception leaving a worker thread's function would end the process, so each one becomes an
  // ordinary failed result.
  try {
    return decode(source);
  } catch (const std::exception& e) {
    return base::err(std::string("image decoder panicked: ") + e.what());
  } catch (...) {
    return base::err("image decoder panicked: no message");
  }
}

ImageJobQueue::ImageJobQueue(std::function<unsigned()> processors, Spawn spawn)
    : processors_(std::move(processors)), spawn_(std::move(spawn)) {}

std::shared_ptr<ImageJobQueue> make_image_job_queue(std::function<unsigned()> processors,
                                                    ImageJobQueue::Spawn spawn) {
  auto queue = std::make_shared<ImageJobQueue>(std::move(processors), std::move(spawn));
  // Workers need a shared pointer to their queue. The queue's own link is weak, as a shared one
  // would keep it alive forever.
  queue->self_ = queue;
  return queue;
}

const std::shared_ptr<ImageJobQueue>& ImageJobQueue::process() {
  static const std::shared_ptr<ImageJobQueue> queue =
      make_image_job_queue([] { return std::thread::hardware_concurrency(); }, spawn_task);
  return queue;
}

bool ImageJobQueue::push(Job job) {
  {
    const std::scoped_lock hold(lock_);
    jobs_.push_back(std::move(job));
    const unsigned reported = processors_();
    // hardware_concurrency may report 0 when it does not know, which counts as one. Thus 0 allows
    // 1 worker, 2 allow 2 and 8 allow 4.
    const unsigned limit = std::min(reported == 0 ? 1u : reported, kMaxImageWorkers);
    if (running_ >= limit) return true;
    // The worker is counted before it starts, so pushes running at the same time cannot go over
    // the limit; a failed start takes the count back.
    ++running_;
  }
  auto self = self_.lock();
  // lock_ is free during the call because worker_loop takes it, and a Spawn that runs its task in
  // place would otherwise deadlock.
  if (spawn_("tarn-images", [self] { worker_loop(self); })) return true;
  const std::scoped_lock hold(lock_);
  --running_;
  if (running_ > 0) return true;  // the job waits for the workers still running
  jobs_.pop_back();
  return false;
}

uint32_t ImageJobQueue::running() const {
  const std::scoped_lock hold(lock_);
  return running_;
}

void ImageJobQueue::worker_loop(const std::shared_ptr<ImageJobQueue>& queue) {
  for (;;) {
    std::optional<Job> job;
    {
      const std::scoped_lock hold(queue->lock_);
      // Finding the queue empty and giving up the worker's place happen under one lock. A push
      // therefore either sees this worker counted and leaves it the job, or sees it gone and can
      // start another.
      if (queue->jobs_.empty()) {
        --queue->running_;
        return;
      }
      job.emplace(std::move(queue->jobs_.front()));
      queue->jobs_.pop_front();
    }
    // Decoding runs without the queue's lock, so other workers and pushes go on. The job holds its
    // entry until the picture is published, and notify comes after that so the caller finds the
    // result in place.
    job->target.entry->publish(decode_catching_panics(job->source, job->decode));
    (*job->notify)();
  }
}

std::size_t ImageCache::KeyHash::operator()(const ImageKey& key) const {
  // One seed serves the whole process, because a key must hash the same on every lookup; drawing
  // it at random makes bucket positions unpredictable from outside.
  static const base::SipKey seed = random_sip_key();
  return base::sip_hash_1_3(seed, key.bytes);
}

ImageCache::ImageCache(std::function<void()> notify)
    : ImageCache(std::move(notify), decode_image_source, ImageJobQueue::process()) {}

ImageCache::ImageCache(std::function<void()> notify, ImageDecoder decode,
                       std::shared_ptr<ImageJobQueue> queue, uint64_t budget)
    : notify_(std::make_shared<const std::function<void()>>(std::move(notify))),
      decode_(std::move(decode)),
      queue_(std::move(queue)),
      budget_(budget) {}

uint64_t ImageCache::held_bytes() {
  const std::scoped_lock hold(lock_);
  uint64_t total = 0;
  for (const auto& [key, slot] : entries_)
    if (const auto entry = slot.entry.lock()) total += entry->bytes();
  return total;
}

// Oldest request first, until the held pictures fit; an evicted entry
// leaves the map, so the next request for its key decodes it afresh.
void ImageCache::evict_over_budget() {
  std::vector<std::pair<uint64_t, std::shared_ptr<ImageEntry>>> held;
  uint64_t total = 0;
  for (const auto& [key, slot] : entries_) {
    auto entry = slot.entry.lock();
    // Entries with no bytes are undecoded, failed or already evicted, so dropping them would free
    // nothing.
    if (!entry || entry->bytes() == 0) continue;
    total += entry->bytes();
    held.emplace_back(slot.last_request, std::move(entry));
  }
  if (total <= budget_) return;
  std::sort(held.begin(), held.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // With a budget of 256 MiB and three pictures of 100 MiB last requested at 3, 5 and 9, only the
  // one from 3 goes, leaving 200. The strong pointers in held keep each entry and its key valid
  // after the map slot is erased.
  for (auto& [request, entry] : held) {
    if (total <= budget_) break;
    total -= entry->bytes();
    entries_.erase(entry->key);
    entry->evict();
  }
}

CachedImage ImageCache::load(const ImageKey& key, ImageSource source,
                             std::shared_ptr<const void> attachment) {
  std::unique_lock hold(lock_);
  const uint64_t request = ++requests_;
  if (auto it = entries_.find(key); it != entries_.end()) {
    if (auto entry = it->second.entry.lock()) {
      // A hit refreshes the eviction order and returns the entry in whatever state it is,
      // including undecoded or failed.
      it->second.last_request = request;
      return cached_image_for(entry);
    }
  }
  std::erase_if(entries_, [](const auto& slot) { return slot.second.entry.expired(); });
  // Runs before the new entry exists, and its size is unknown until decoded, so the total may pass
  // the budget until a later miss.
  evict_over_budget();

  LiveImage image;
  image.set_label(label_of(source));
  image.set_attachment(std::move(attachment));
  auto entry = std::make_shared<ImageEntry>(std::move(image), key);
  CachedImage result = cached_image_for(entry);
  entries_.insert_or_assign(key, Slot{entry, request});

  if (inline_rgba(source)) {
    // The decoder runs here with the cache's lock held, so it must not call back into this cache.
    entry->publish(decode_catching_panics(source, decode_));
    // Released before notify, so that the callback may call load again without deadlocking.
    hold.unlock();
    (*notify_)();
    return result;
  }
  if (!queue_->push({std::move(source), result, notify_, decode_}))
    entry->fail(kImageWorkerStopped);
  return result;
}

}  // namespace tarn
