// The clip's own sound reader on any file: it opens or fails with a text,
// queues sound, follows a refill request and laps, and ends when asked;
// nothing stops the program or hangs.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "base/fatal.h"
#include "tarn-media/media_source.h"
#include "tarn-media/sound_output.h"
#include "tarn-media/sound_reader.h"

namespace {

using namespace std::chrono_literals;

// One file per fuzzing process, in a folder that goes with the process.
struct SoundClipFolder {
  SoundClipFolder()
      : folder(std::filesystem::temp_directory_path() /
               ("fuzz-sound-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder);
  }
  ~SoundClipFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  SoundClipFolder(const SoundClipFolder&) = delete;
  SoundClipFolder& operator=(const SoundClipFolder&) = delete;
  std::filesystem::path folder;
};

const std::filesystem::path& sound_clip_path() {
  static const SoundClipFolder clip_folder;
  static const std::filesystem::path path = clip_folder.folder / "clip.mp4";
  return path;
}

std::size_t queued_chunks(tarn::SoundQueue& queue) {
  std::lock_guard lock(queue.mutex);
  return queue.chunks.size();
}

// Waits until the reader's queue stops growing for a few milliseconds,
// at most a quarter of a second.
void let_it_read(tarn::SoundQueue& queue) {
  std::size_t last = queued_chunks(queue);
  int still = 0;
  for (int i = 0; i < 250 && still < 5; ++i) {
    std::this_thread::sleep_for(1ms);
    const std::size_t now = queued_chunks(queue);
    still = now == last ? still + 1 : 0;
    last = now;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(sound_clip_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  base::Result<tarn::ReaderTracks> tracks =
      tarn::open_source_reader({"mp4", sound_clip_path()}, true, true, nullptr);
  if (!tracks || !tracks->audio) return 0;
  const tarn::AudioFormat format = *tracks->audio;
  const double duration = tracks->duration;
  tracks->reader.reset();
  const double start = size > 0 ? data[0] / 20.0 : 0.0;
  const tarn::SoundReadJob job{{"mp4", sound_clip_path()}, start, duration};
  tarn::SoundQueue queue;
  queue.looping = size > 1 && (data[1] & 1) != 0;
  base::Result<void> result;
  std::thread reader([&] { result = tarn::read_sound(job, queue, format); });
  let_it_read(queue);
  {
    std::lock_guard lock(queue.mutex);
    queue.refill_from = size > 2 ? data[2] / 20.0 : 0.0;
  }
  queue.queue_generation.bump();
  let_it_read(queue);
  {
    std::lock_guard lock(queue.mutex);
    queue.stop_requested = true;
  }
  queue.queue_generation.bump();
  reader.join();
  if (!result && result.error().empty()) base::fatal("a sound failure without its text");
  return 0;
}
