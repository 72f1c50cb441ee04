#pragma once

// The shared image cache: a request answers at once with an image that
// shows nothing yet; its decode runs on the framework's task threads, at
// most min(processors, 4) image jobs at a time for the whole process, and
// publishes into the shared live image. Requests for one key share one
// entry while anything still holds it; the cache itself keeps nothing alive.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "base/result.h"
#include "tarn-core/image.h"
#include "tarn-image/image_key.h"
#include "tarn-image/image_source.h"

namespace tarn {

inline constexpr char kImageWorkerStopped[] = "image worker stopped";
// Decoded pixels a cache lets its held images keep before it evicts.
inline constexpr uint64_t kImageCacheBudget = uint64_t{256} << 20;

struct ImageEntry {
  ImageEntry(LiveImage image, ImageKey key) : image(std::move(image)), key(key) {}

  // Keeps the first outcome; a decoded picture is shown even when an
  // earlier failure was kept.
  void publish(base::Result<ImageData> result);
  // Sets the failure when no outcome is kept yet.
  void fail(std::string text);
  // The failure text once the entry failed.
  [[nodiscard]] std::optional<std::string> error() const;
  [[nodiscard]] bool settled() const;
  // The decoded picture's bytes (every mip level and frame); 0 until then.
  [[nodiscard]] uint64_t bytes() const;
  // Drops the pixels for good: the image shows nothing, and a later publish
  // of a job still running is dropped too.
  void evict();

  LiveImage image;
  const ImageKey key;

 private:
  mutable std::mutex lock_;
  std::optional<std::variant<SharedImageData, std::string>> outcome_;
  uint64_t bytes_ = 0;
  bool evicted_ = false;
};

struct CachedImage {
  std::shared_ptr<ImageEntry> entry;
  LiveImage image;  // its owner holds the entry
};

[[nodiscard]] CachedImage cached_image_for(const std::shared_ptr<ImageEntry>& entry);

using ImageDecoder = std::function<base::Result<ImageData>(const ImageSource&)>;

// An exception escaping the decoder becomes "image decoder panicked: " and
// its text.
[[nodiscard]] base::Result<ImageData> decode_catching_panics(const ImageSource& source,
                                                             const ImageDecoder& decode);

// The queue of image jobs and the count of workers running them. The
// process has one; tests make their own with a processor count and a
// thread start of their choosing.
class ImageJobQueue {
 public:
  using Spawn = std::function<base::Result<void>(std::string, std::move_only_function<void()>)>;

  ImageJobQueue(std::function<unsigned()> processors, Spawn spawn);
  [[nodiscard]] static const std::shared_ptr<ImageJobQueue>& process();

  struct Job {
    ImageSource source;
    CachedImage target;
    std::shared_ptr<const std::function<void()>> notify;
    ImageDecoder decode;
  };

  // Queues the job and starts a worker when fewer than the limit run;
  // false when no worker runs the job (it is dropped).
  bool push(Job job);
  [[nodiscard]] uint32_t running() const;

 private:
  static void worker_loop(const std::shared_ptr<ImageJobQueue>& queue);

  std::function<unsigned()> processors_;
  Spawn spawn_;
  mutable std::mutex lock_;
  std::deque<Job> jobs_;
  uint32_t running_ = 0;
  std::weak_ptr<ImageJobQueue> self_;
  friend std::shared_ptr<ImageJobQueue> make_image_job_queue(std::function<unsigned()>, Spawn);
};

[[nodiscard]] std::shared_ptr<ImageJobQueue> make_image_job_queue(
    std::function<unsigned()> processors, ImageJobQueue::Spawn spawn);

class ImageCache {
 public:
  // `notify` may be called from any thread after a picture is published.
  explicit ImageCache(std::function<void()> notify);
  ImageCache(std::function<void()> notify, ImageDecoder decode,
             std::shared_ptr<ImageJobQueue> queue, uint64_t budget = kImageCacheBudget);

  // Never fails and never waits for a decode, except that a raw picture of
  // at most 4096 pixels is decoded at once. A request that misses first
  // evicts the least recently requested pictures while the held ones
  // together pass the budget: a screen of huge pictures stays bounded, and
  // the view asks again for any evicted one it still shows.
  CachedImage load(const ImageKey& key, ImageSource source,
                   std::shared_ptr<const void> attachment = nullptr);

  // The decoded bytes of every picture something still holds.
  [[nodiscard]] uint64_t held_bytes();

 private:
  struct KeyHash {
    std::size_t operator()(const ImageKey& key) const;
  };
  struct Slot {
    std::weak_ptr<ImageEntry> entry;
    uint64_t last_request = 0;
  };

  void evict_over_budget();

  std::shared_ptr<const std::function<void()>> notify_;
  ImageDecoder decode_;
  std::shared_ptr<ImageJobQueue> queue_;
  uint64_t budget_;
  std::mutex lock_;
  std::unordered_map<ImageKey, Slot, KeyHash> entries_;
  uint64_t requests_ = 0;
};

}  // namespace tarn
