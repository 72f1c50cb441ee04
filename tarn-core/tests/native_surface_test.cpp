/*
 * Checks how a surface accepts or refuses video pictures and what its readers then see. An
 * accepted picture becomes the current frame with its sequence number and orientation; a refused
 * one returns an error text and leaves the current frame as it was. Readers share ownership of the
 * frame they fetched.
 */
#include "tarn-core/native_surface.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

// The plane sizes are taken as given, not derived from the dimensions, so a case can build a
// picture whose planes do not fit.
VideoPicture picture(std::uint32_t width, std::uint32_t height, PictureLayout layout,
                     std::size_t plane0, std::size_t plane1) {
  VideoPicture p;
  p.width = width;
  p.height = height;
  p.layout = layout;
  p.plane0.resize(plane0);
  p.plane1.resize(plane1);
  return p;
}

TEST(NativeSurface, PresentPictureChecksSizeAndPlanes) {
  struct Case {
    VideoPicture picture;
    std::string error;  // empty: accepted
  };
  const std::uint64_t hd = 1920ull * 1080;
  // BGRA needs width * height * 4 bytes in plane 0 and an empty plane 1: 16384 * 1 * 4 = 65536.
  // NV12 needs width * height, then half of that. The refused sizes also pin the order of checks:
  // 16385 is odd, yet the range error is reported, and 1920x1081 fails on evenness before its
  // empty planes matter.
  const Case cases[] = {
      {picture(1, 1, PictureLayout::Bgra, 4, 0), ""},
      {picture(16384, 1, PictureLayout::Bgra, 65536, 0), ""},
      {picture(0, 1, PictureLayout::Bgra, 0, 0), "video size must be 1..16384"},
      {picture(1, 0, PictureLayout::Bgra, 0, 0), "video size must be 1..16384"},
      {picture(16385, 2, PictureLayout::Nv12, 0, 0), "video size must be 1..16384"},
      {picture(1920, 1081, PictureLayout::Nv12, 0, 0), "NV12 requires even dimensions"},
      {picture(1920, 1080, PictureLayout::Nv12, hd, hd / 2), ""},
      {picture(1920, 1080, PictureLayout::Nv12, hd, hd / 2 + 1),
       "video plane length does not match dimensions"},
      {picture(2, 2, PictureLayout::Bgra, 16, 1), "video plane length does not match dimensions"},
  };
  for (const Case& c : cases) {
    NativeSurface surface({});
    const base::Result<void> result = surface.present_picture(c.picture, 7, kIdentityPictureOrientation);
    SCOPED_TRACE(std::to_string(c.picture.width) + "x" + std::to_string(c.picture.height));
    if (c.error.empty()) {
      ASSERT_TRUE(result) << result.error();
      ASSERT_NE(surface.current_frame(), nullptr);
      EXPECT_EQ(surface.current_frame()->sequence, 7u);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.error);
      EXPECT_EQ(surface.current_frame(), nullptr);
    }
  }
}

TEST(NativeSurface, ReadersSeeOnlyTheLatestFrameAndAFailedPictureKeepsIt) {
  NativeSurface surface({});
  ASSERT_TRUE(
      surface.present_picture(picture(2, 2, PictureLayout::Nv12, 4, 2), 1, kIdentityPictureOrientation));
  std::shared_ptr<const SurfaceFrame> first = surface.current_frame();
  ASSERT_TRUE(surface.present_picture(picture(2, 2, PictureLayout::Nv12, 4, 2), 2,
                                      PictureOrientation{0, 1, -1, 0}));
  // The planes do match 3 * 2 = 6 and 6 / 2 = 3, so the odd width alone causes the refusal.
  EXPECT_FALSE(
      surface.present_picture(picture(3, 2, PictureLayout::Nv12, 6, 3), 3, kIdentityPictureOrientation));
  const std::shared_ptr<const SurfaceFrame> now = surface.current_frame();
  EXPECT_EQ(now->sequence, 2u);
  EXPECT_EQ(now->orientation, (PictureOrientation{0, 1, -1, 0}));
  EXPECT_EQ(now->range, VideoRange::Studio);
  // The reader's copy of the first frame outlives its replacement.
  EXPECT_EQ(first->sequence, 1u);
}

}  // namespace
}  // namespace tarn
