/*
 * Checks how clip sources are sorted into local files, remote addresses and refusals, using real
 * files, folders and links in a temporary folder. Refusals are compared by their full text, so a
 * changed wording fails here too.
 */
#include "tarn-media/clip_source.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_folder.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

TEST(ClipSource, LocalPathsAndUrlsResolveOrAreRefusedWithTheirText) {
  const ::testing::TempFolder folder;
  const fs::path dir = folder.path();
  std::ofstream(dir / "a.MP4") << "v";
  std::ofstream(dir / "a b.mp4") << "v";
  fs::create_directory(dir / "folder.mp4");
  // The links carry another extension than their targets: link.mkv must come out as mkv, which
  // shows that the link's own name counts, while the link to a folder is still refused as no file.
  fs::create_symlink(dir / "a.MP4", dir / "link.mkv");
  fs::create_symlink(dir / "folder.mp4", dir / "dir-link.mkv");
  const std::string d = dir.string();

  struct Case {
    ClipSource source;
    std::string expected;  // the refusal, or "local <ext>" / "remote"
  };
  const auto path = [](std::string p) { return ClipSource{ClipSource::Path{p}}; };
  const auto url = [](std::string u) { return ClipSource{ClipSource::Url{u}}; };
  // Some rows fix the order of the checks. "/a" doesn't exist, yet it is refused for its type, so
  // the extension is judged before existence. Leading blanks don't hide a double slash, and the
  // refusal repeats the text as given. In file URLs the scheme and localhost match in any case and
  // %20 becomes a blank; %2F%2F is judged after decoding, where it forms a double slash and is
  // refused as remote.
  const Case cases[] = {
      {path(d + "/a.MP4"), "local mp4"},
      {path(d + "/link.mkv"), "local mkv"},
      {path(d + "/a"), "unsupported local media file type: " + d + "/a"},
      {path(d + "/folder.mp4"), "not a file: " + d + "/folder.mp4"},
      {path(d + "/dir-link.mkv"), "not a file: " + d + "/dir-link.mkv"},
      {path(d + "/gone.mp4"), "no such file: " + d + "/gone.mp4"},
      {path("//server/share/a.mp4"),
       "local media must be a plain local file path: //server/share/a.mp4"},
      {path("  //server/a.mp4"), "local media must be a plain local file path:   //server/a.mp4"},
      {path("/dev/video0.mp4"), "local media must be a plain local file path: /dev/video0.mp4"},
      {path("/proc/self/fd/0.mp4"),
       "local media must be a plain local file path: /proc/self/fd/0.mp4"},
      {path("/sys/a.mp4"), "local media must be a plain local file path: /sys/a.mp4"},
      {path(""), "unsupported local path: "},
      {path("/a*.mp4"), "unsupported local path: /a*.mp4"},
      {path("/a\x01.mp4"), "unsupported local path: /a\x01.mp4"},
      {url("file://" + d + "/a%20b.mp4"), "local mp4"},
      {url("FILE://LOCALHOST" + d + "/a%20b.mp4"), "local mp4"},
      {url("file://server/a.mp4"), "remote file URL isn't supported: file://server/a.mp4"},
      {url("file://"), "remote file URL isn't supported: file://"},
      {url("file:/a.mp4"), "unsupported file URL: file:/a.mp4"},
      {url("file:///a.mp4?x=1"), "unsupported file URL: file:///a.mp4?x=1"},
      {url("file:////server/a.mp4"), "unsupported file URL: file:////server/a.mp4"},
      {url("file:///a%2.mp4"), "invalid file URL encoding: file:///a%2.mp4"},
      {url("file:///%2F%2Fserver/a.mp4"),
       "remote file URL isn't supported: file:///%2F%2Fserver/a.mp4"},
      {url("https://example.com/a.mp4"), "remote"},
      {url("HTTP://example.com/a.mp4"), "unsupported URL: HTTP://example.com/a.mp4"},
  };
  for (const Case& c : cases) {
    const auto resolved = resolve_clip_source(c.source);
    std::string got;
    // Each outcome is reduced to one string, so a single comparison covers refusals, local files
    // with their lower-case extension, and remote sources.
    if (!resolved) {
      got = resolved.error();
    } else if (const auto* local = std::get_if<ResolvedClip::Local>(&resolved->kind)) {
      got = "local " + local->extension;
      EXPECT_TRUE(local->path.is_absolute());
    } else {
      got = "remote";
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ClipSource, RelativePathsAreMadeAbsoluteAgainstTheCurrentFolder) {
  const ::testing::TempFolder folder;
  std::ofstream(folder.path() / "clip.webm") << "v";
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  const auto resolved = check_local_media_path("clip.webm");
  // The current folder belongs to the whole process. It is put back before the assertions, because
  // a failing ASSERT leaves the test at once and would skip this line.
  fs::current_path(before);
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(resolved->path, folder.path() / "clip.webm");
  EXPECT_EQ(resolved->extension, "webm");
}

}  // namespace
}  // namespace tarn
