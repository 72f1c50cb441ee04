#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

#include "morvex_paths.h"
#include "tarn-core/image.h"
#include "tarn-image/image_cache.h"
#include "tarn-image/image_key.h"
#include "tarn/el/el.h"
#include "tarn/testing/render_scene.h"
#include "tarn/tests/paint/test_icons.h"

namespace tarn {
namespace {

using testing::SceneSize;

std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(MORVEX_SOURCE_DIR) / "tarn/tests/images" / name;
}

// Pictures through the image cache's real decode on its workers, as a
// view requests them while it builds.
class ElementImagePictures : public ::testing::Test {
 protected:
  CachedImage load(const std::string& name, float size) {
    CachedImage image = load_file_image(cache_, fixture(name), size, 1.0f);
    held_.push_back(image);
    return image;
  }

  ImageCache cache_{[] {}};
  std::vector<CachedImage> held_;
};

const Color kBackdrop{0.16f, 0.17f, 0.2f, 1.0f};

El framed(std::string key, const LiveImage& image, ImageFitting fitting) {
  return El{}
      .key(std::move(key))
      .width(Dimension::points(64))
      .height(Dimension::points(64))
      .radius(14)
      .background(kBackdrop)
      .image(image)
      .image_fitting(fitting);
}

// Each fit of a 96 × 48 picture in a square with rounded corners: stretched,
// contained, covered and at its natural size from the top left; the red
// marks sit in the picture's corners.
El fit_row(std::string key, float y, const LiveImage& image) {
  const auto fit = [](ImageFit mode, bool natural, ImageAlign align) {
    return ImageFitting{mode, natural, align, align};
  };
  return El{}
      .key(std::move(key))
      .absolute_at(8, y)
      .gap(8, 8)
      .child(framed("fill", image, fit(ImageFit::Fill, false, ImageAlign::Center)))
      .child(framed("contain", image, fit(ImageFit::Contain, false, ImageAlign::Center)))
      .child(framed("cover", image, fit(ImageFit::Cover, false, ImageAlign::Center)))
      .child(framed("natural", image, fit(ImageFit::Contain, true, ImageAlign::Start)));
}

TEST_F(ElementImagePictures, EachFitWithRoundedCornersFromAPngAndAJpeg) {
  const CachedImage png = load("photo.png", 96);
  const CachedImage jpeg = load("photo.jpg", 96);
  const El tree = kit_root(El{}.key("content")
                               .child(fit_row("png", 8, png.image))
                               .child(fit_row("jpeg", 80, jpeg.image)),
                           {});
  const RgbaImage image =
      testing::render_scene(tree, SceneSize{296, 152, 1.0f, testing::SceneTheme::Dark});
  EXPECT_FALSE(png.entry->error()) << *png.entry->error();
  EXPECT_FALSE(jpeg.entry->error()) << *jpeg.entry->error();
  testing::expect_matches_reference(image, "image-fits", 2, 0);
}

// Pictures and icons inside a line of text take the boxes the line keeps
// for them: at 2x, a bare picture; one with rounded corners; one with a
// frame that widens its box and corners rounder than half its side, which
// stop at a circle; an icon in its own colour.
TEST_F(ElementImagePictures, InlineItemsSitInTheirLineWithFrameAndCorners) {
  const CachedImage png = load("photo.png", 32);
  // The object replacement character stands for each picture.
  constexpr std::string_view kObject = "\xEF\xBF\xBC";
  const std::string text = fmt::format("Bare {0} round {0} framed {0} icon {0}", kObject);
  std::vector<std::uint32_t> at;
  for (std::size_t i = text.find(kObject); i != std::string::npos; i = text.find(kObject, i + 1))
    at.push_back(static_cast<std::uint32_t>(i));
  ASSERT_EQ(at.size(), 4u);
  const El line =
      el::text(text)
          .key("line")
          .text_style(el::TextStyle{.size = 14.0f})
          .color(Color{0.92f, 0.93f, 0.95f, 1.0f})
          .inline_image(at[0], at[0] + 3, {png.image, 0.0f, 0.0f})
          .inline_image(at[1], at[1] + 3, {png.image, 0.0f, 4.0f})
          .inline_image(at[2], at[2] + 3, {png.image, 2.0f, 40.0f})
          .inline_icon(at[3], at[3] + 3, test_icons::kTopBar, Color{0.95f, 0.75f, 0.2f, 1.0f});
  const RgbaImage image =
      testing::render_scene(kit_root(El{}.key("content").padding(6).child(line), {}),
                            SceneSize{240, 32, 2.0f, testing::SceneTheme::Dark});
  EXPECT_FALSE(png.entry->error());
  testing::expect_matches_reference(image, "inline-items", 2, 0);
}

// Three frames of 200 ms, a square walking right: the first frame at 0 s,
// the second at 0.3 s.
TEST_F(ElementImagePictures, AnAnimatedGifShowsTheFrameOfTheClock) {
  const CachedImage gif = load("walk.gif", 32);
  const El tree = kit_root(El{}.key("content").child(El{}.key("walk")
                                                         .absolute_at(4, 4)
                                                         .width(Dimension::points(64))
                                                         .height(Dimension::points(40))
                                                         .radius(6)
                                                         .image(gif.image)),
                           {});
  for (const auto& [clock, name] :
       {std::pair{0.0, "image-gif-0s"}, std::pair{0.3, "image-gif-0.3s"}}) {
    SCOPED_TRACE(name);
    const RgbaImage image =
        testing::render_scene(tree, SceneSize{72, 48, 1.0f, testing::SceneTheme::Dark, clock});
    EXPECT_FALSE(gif.entry->error());
    testing::expect_matches_reference(image, name, 2, 0);
  }
}

// An SVG file rendered at the requested pixel size, at scale 2.
TEST_F(ElementImagePictures, AnSvgImageAtItsPixelSize) {
  const CachedImage svg = load_file_image(cache_, fixture("badge.svg"), 40, 2.0f);
  const El tree = kit_root(El{}.key("content").child(El{}.key("badge")
                                                         .absolute_at(4, 4)
                                                         .width(Dimension::points(40))
                                                         .height(Dimension::points(40))
                                                         .image(svg.image)),
                           {});
  const RgbaImage image =
      testing::render_scene(tree, SceneSize{48, 48, 2.0f, testing::SceneTheme::Dark});
  EXPECT_FALSE(svg.entry->error());
  EXPECT_EQ(svg.image.pixel_size(), (std::pair<uint32_t, uint32_t>{80, 80}));
  testing::expect_matches_reference(image, "image-svg", 2, 0);
}

}  // namespace
}  // namespace tarn
