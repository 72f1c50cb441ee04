/*
 * Drives ImageCache with a gated decoder and a thread starter that the fixture owns, so the tests
 * decide when work runs and can count it. A load goes from the cache to the job queue, from there
 * to a worker thread, through CountingSource, and back as a publish that the handles can see.
 * Tests that need a job to stay pending close the gate before loading, open it, and then call
 * join_all before they look at results. The cases cover sharing, worker limits, failures, dropped
 * handles and the byte budget.
 */
#include "tarn-image/image_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tarn-image/mip.h"

namespace tarn {
namespace {

// Decodes raw sources only, counting each decode; a gate holds workers
// back until the test opens it.
struct CountingSource {
  // Guards open and decoded, which the worker threads and the test thread both touch. Tests read
  // decoded without it after join_all, or when the decode ran inside load.
  std::mutex lock;
  std::condition_variable changed;
  bool open = true;
  std::vector<uint32_t> decoded;  // widths, in decode order

  // Waits for the gate, records the width, then either throws or builds the mip chain. Widths 7
  // and 8 are reserved for the two kinds of exception, so other tests must avoid them.
  base::Result<ImageData> decode(const ImageSource& source) {
    const auto& rgba = std::get<ImageSource::Rgba>(source.kind);
    std::unique_lock hold(lock);
    changed.wait(hold, [this] { return open; });
    decoded.push_back(rgba.width);
    // The lock is still held here, and unwinding releases it, so the other workers can go on.
    if (rgba.width == 7) throw std::runtime_error("seven");
    // An int carries no what() text, which leads to the "no message" error in the panic test.
    if (rgba.width == 8) throw 8;
    // Building the chain needs no shared state, so several workers can do it at the same time.
    hold.unlock();
    return build_mip_chain(rgba.width, rgba.height, *rgba.pixels);
  }
  void set_open(bool value) {
    {
      const std::scoped_lock hold(lock);
      open = value;
    }
    // Wakes all waiting workers, as several may be blocked on the gate; notifying after the block
    // lets them take the lock at once.
    changed.notify_all();
  }
};

ImageSource rgba(uint32_t width, uint32_t height) {
  return ImageSource{ImageSource::Rgba{
      width, height,
      std::make_shared<const std::vector<uint8_t>>(std::size_t{width} * height * 4, 255)}};
}

// Keys differ in their first byte alone, which is enough to make separate entries without hashing
// anything.
ImageKey key(uint8_t n) {
  ImageKey k;
  k.bytes[0] = n;
  return k;
}

class ImageCacheTest : public ::testing::Test {
 protected:
  // Puts a new queue in queue_ and returns a cache that uses it. A second call replaces queue_, so
  // later checks on running() are about the newer queue. With can_start false the starter returns
  // an error instead of making a thread.
  ImageCache make(unsigned processors, bool can_start = true, uint64_t budget = kImageCacheBudget) {
    queue_ = make_image_job_queue(
        [processors] { return processors; },
        [this, can_start](std::string name,
                          std::move_only_function<void()> job) -> base::Result<void> {
          if (!can_start) return base::err("no thread");
          EXPECT_EQ(name, "tarn-images");
          ++started_;
          threads_.emplace_back(std::move(job));
          return {};
        });
    // Both callbacks capture the fixture, so the workers must be joined before it is destroyed.
    return ImageCache([this] { ++notified_; },
                      [this](const ImageSource& s) { return source_.decode(s); }, queue_, budget);
  }
  void TearDown() override {
    // Opening comes first: a test that stopped early with the gate closed would otherwise leave
    // workers waiting, and the joins would never return.
    source_.set_open(true);
    for (std::thread& t : threads_)
      t.join();
  }
  // Returns when the started workers have run dry, so the gate must be open. Clearing the list
  // keeps TearDown from joining a thread twice and leaves room for the workers that later loads
  // start.
  void join_all() {
    for (std::thread& t : threads_)
      t.join();
    threads_.clear();
  }

  CountingSource source_;
  std::shared_ptr<ImageJobQueue> queue_;
  std::vector<std::thread> threads_;
  std::atomic<int> started_{0};
  std::atomic<int> notified_{0};
};

TEST_F(ImageCacheTest, SharesOneEntryAndOneDecodePerKeyWhileHeld) {
  ImageCache cache = make(8);
  CachedImage a = cache.load(key(1), rgba(65, 64));
  CachedImage b = cache.load(key(1), rgba(65, 64));
  CachedImage other = cache.load(key(2), rgba(66, 64));
  join_all();
  EXPECT_EQ(a.entry, b.entry);
  EXPECT_NE(a.entry, other.entry);
  EXPECT_EQ(source_.decoded.size(), 2u);
  EXPECT_EQ(a.image.pixel_size(), (std::pair<uint32_t, uint32_t>{65, 64}));
  EXPECT_EQ(b.image.pixel_size(), a.image.pixel_size()) << "both show the one publish";
  EXPECT_EQ(notified_, 2);

  // An element keeping only the image keeps the entry shared.
  const LiveImage kept = a.image;
  // Both full handles go, but the copied image still owns the entry, so the next load of the key
  // finds the same one.
  a = b = {};
  EXPECT_EQ(cache.load(key(1), rgba(65, 64)).entry.get(), kept.owner().get());
  const LiveImage dropped = std::exchange(other, {}).image;
  (void)dropped;
}

TEST_F(ImageCacheTest, ALetGoEntryIsDecodedAfreshAndTinyRawPicturesDecodeAtOnce) {
  ImageCache cache = make(8);
  CachedImage tiny = cache.load(key(1), rgba(64, 64));
  EXPECT_EQ(tiny.image.pixel_size(), (std::pair<uint32_t, uint32_t>{64, 64})) << "ready at return";
  EXPECT_EQ(notified_, 1);
  EXPECT_EQ(started_, 0);
  tiny = {};
  CachedImage again = cache.load(key(1), rgba(64, 64));
  // Needs no join, because a 64 × 64 raw picture is decoded inside load, on the calling thread.
  EXPECT_EQ(source_.decoded.size(), 2u) << "nothing held the first entry";
  CachedImage queued = cache.load(key(2), rgba(65, 64));
  EXPECT_EQ(started_, 1) << "65 × 64 is queued";
}

TEST_F(ImageCacheTest, AtMostFourWorkersTakeJobsInRequestOrderAndEndWhenDry) {
  struct Case {
    unsigned processors;
    int workers;
  };
  for (const Case c : {Case{8, 4}, Case{2, 2}, Case{0, 1}}) {
    // With the gate closed no worker can finish while requests come in, so the number started is
    // the limit itself: 4 for 8 processors, 2 for 2, and 1 when the count is 0.
    source_.set_open(false);
    started_ = 0;
    ImageCache cache = make(c.processors);
    std::vector<CachedImage> held;
    for (uint8_t i = 0; i < 16; ++i)
      held.push_back(cache.load(key(i), rgba(100 + i, 64)));
    EXPECT_EQ(started_, c.workers) << c.processors;
    source_.set_open(true);
    join_all();
    EXPECT_EQ(queue_->running(), 0u) << "all workers ended";
    EXPECT_EQ(source_.decoded.size(), 16u);
    // With a single worker the decode order must equal the request order. Several workers may
    // record their widths in a different order, so nothing is checked for them.
    if (c.workers == 1) {
      for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(source_.decoded[i], 100 + i);
    }
    held.clear();
    source_.decoded.clear();
  }
}

TEST_F(ImageCacheTest, DecoderPanicsAndAMissingWorkerFailTheEntryWithTheirText) {
  ImageCache cache = make(8);
  // The height of 1000 makes these narrow pictures too big for the decode inside load, so the
  // exceptions are thrown on worker threads.
  CachedImage text = cache.load(key(1), rgba(7, 1000));
  CachedImage bare = cache.load(key(2), rgba(8, 1000));
  CachedImage fine = cache.load(key(3), rgba(9, 1000));
  join_all();
  EXPECT_EQ(text.entry->error(), "image decoder panicked: seven");
  EXPECT_EQ(bare.entry->error(), "image decoder panicked: no message");
  EXPECT_FALSE(fine.entry->error());
  EXPECT_EQ(text.image.pixel_size(), (std::pair<uint32_t, uint32_t>{0, 0}));

  ImageCache stuck = make(8, false);
  // The load itself still returns a handle; the failure to start a thread shows up as the entry's
  // error.
  CachedImage never = stuck.load(key(4), rgba(100, 100));
  EXPECT_EQ(never.entry->error(), kImageWorkerStopped);
  EXPECT_EQ(queue_->running(), 0u);
}

TEST_F(ImageCacheTest, DroppingEveryHandleDoesNotCancelAQueuedJob) {
  source_.set_open(false);
  ImageCache cache = make(1);
  // The temporary handle is gone after this statement, which leaves the queued job as the owner.
  std::weak_ptr<ImageEntry> entry = cache.load(key(1), rgba(100, 100)).entry;
  EXPECT_FALSE(entry.expired()) << "the job holds it";
  source_.set_open(true);
  join_all();
  EXPECT_EQ(source_.decoded.size(), 1u);
  EXPECT_TRUE(entry.expired()) << "freed after the publish";
}

TEST_F(ImageCacheTest, ABudgetEvictsTheLeastRecentlyRequestedHeldPictures) {
  // 65 × 64 decodes to 22,100 bytes with its mips: the budget holds two.
  ImageCache cache = make(1, true, 2 * 22'100);
  CachedImage a = cache.load(key(1), rgba(65, 64));
  CachedImage b = cache.load(key(2), rgba(65, 64));
  CachedImage c = cache.load(key(3), rgba(65, 64));
  join_all();
  ASSERT_EQ(a.entry->bytes(), 22'100u);
  EXPECT_EQ(cache.held_bytes(), 3 * 22'100u) << "held pictures are kept until a request misses";
  EXPECT_EQ(cache.load(key(1), rgba(65, 64)).entry, a.entry) << "a hit refreshes the request";

  // This miss brings the total back to two pictures. Key 1 was just asked for again, so key 2 is
  // now the least recent and is evicted, though b still holds it.
  CachedImage d = cache.load(key(4), rgba(65, 64));
  join_all();
  EXPECT_EQ(b.image.pixel_size(), (std::pair<uint32_t, uint32_t>{0, 0})) << "the oldest goes";
  EXPECT_EQ(a.image.pixel_size(), (std::pair<uint32_t, uint32_t>{65, 64}));
  EXPECT_EQ(c.image.pixel_size(), (std::pair<uint32_t, uint32_t>{65, 64}));
  EXPECT_EQ(cache.held_bytes(), 3 * 22'100u) << "b's bytes left, d's came";

  // The view asks again for what it still shows: a fresh entry and decode.
  const std::size_t decodes = source_.decoded.size();
  CachedImage again = cache.load(key(2), rgba(65, 64));
  join_all();
  EXPECT_NE(again.entry, b.entry);
  EXPECT_EQ(source_.decoded.size(), decodes + 1);
  EXPECT_EQ(again.image.pixel_size(), (std::pair<uint32_t, uint32_t>{65, 64}));
  EXPECT_LE(cache.held_bytes(), 3 * 22'100u) << "c, the oldest, went for it";
  EXPECT_EQ(c.image.pixel_size(), (std::pair<uint32_t, uint32_t>{0, 0}));
}

TEST_F(ImageCacheTest, AnEvictedEntryIgnoresAPublishStillRunning) {
  ImageCache cache = make(1, true, 0);
  source_.set_open(false);
  CachedImage slow = cache.load(key(1), rgba(65, 64));
  // Evicts while the decode is blocked at the gate, so the publish comes after the eviction and
  // must not fill the entry.
  slow.entry->evict();
  source_.set_open(true);
  join_all();
  EXPECT_EQ(slow.image.pixel_size(), (std::pair<uint32_t, uint32_t>{0, 0}));
  EXPECT_EQ(slow.entry->bytes(), 0u);
}

}  // namespace
}  // namespace tarn
