// The FFmpeg clip reader: any file opens or fails with a text, and reading
// a few hundred samples with two seeks between them ends, and so does
// asking for pictures at times; nothing stops the program or hangs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "base/fatal.h"
#include "tarn-media/media_source.h"
#include "tarn-media/picture_reader.h"

namespace {

// One file per fuzzing process, in a folder of its own that goes with the
// process, so that a replay of the corpus leaves nothing behind.
struct ClipFolder {
  ClipFolder()
      : folder(std::filesystem::temp_directory_path() /
               ("fuzz-media-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder);
  }
  ~ClipFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  ClipFolder(const ClipFolder&) = delete;
  ClipFolder& operator=(const ClipFolder&) = delete;
  std::filesystem::path folder;
};

const std::filesystem::path& clip_path() {
  static const ClipFolder clip_folder;
  static const std::filesystem::path path = clip_folder.folder / "clip.mp4";
  return path;
}

void read_some(tarn::ReaderTracks& tracks) {
  for (int i = 0; i < 200; ++i) {
    if (i == 60 && !tarn::seek_reader(*tracks.reader, tracks.duration / 2)) return;
    if (i == 120 && !tarn::seek_reader(*tracks.reader, 0.0)) return;
    base::Result<tarn::ReaderSample> sample = tarn::read_sample(*tracks.reader);
    if (!sample) {
      if (sample.error().empty()) base::fatal("a read failure without its text");
      return;
    }
    if (auto* frame = std::get_if<tarn::DecodedFrame>(&sample->content)) {
      if (tracks.video) (void)tarn::copy_nv12_frame(*tracks.reader, **frame, *tracks.video);
    }
  }
}

// Pictures at times the input's first bytes give, in tenths of a second
// (forwards, backwards and far past the end among them).
void pictures_at(const uint8_t* data, size_t size) {
  base::Result<tarn::OpenedPictures> opened =
      tarn::open_picture_reader({"mp4", clip_path()}, false);
  if (!opened || !opened->reader) return;
  for (size_t i = 0; i < 6 && i < size; ++i) {
    base::Result<tarn::VideoPicture> picture = opened->reader->picture_at(data[i] / 10.0);
    if (!picture && picture.error().empty()) base::fatal("a picture failure without its text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(clip_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (const bool audio_only : {false, true}) {
    base::Result<tarn::ReaderTracks> tracks =
        tarn::open_source_reader({"mp4", clip_path()}, audio_only, true, nullptr);
    if (!tracks) {
      if (tracks.error().empty()) base::fatal("an open failure without its text");
      continue;
    }
    tarn::select_audio_stream(*tracks->reader, true);
    read_some(*tracks);
  }
  pictures_at(data, size);
  return 0;
}
