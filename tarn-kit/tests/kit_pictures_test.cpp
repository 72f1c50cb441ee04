// What the kit's widgets look like, through one whole frame of the
// pipeline and the CPU renderer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarn-kit/menu.h"
#include "tarn-kit/scroll_bar.h"
#include "tarn-kit/select.h"
#include "tarn/el/build_record.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"

namespace tarn::kit {
namespace {

using testing::SceneSize;

// One pair of limits serves every picture here, so loosening it for one picture loosens it for
// all.
constexpr std::uint8_t kTolerance = 2;
constexpr std::uint64_t kAllowed = 40;

El content_at(float x, float y, El trigger, const KitTheme& theme) {
  return El{}
      .key("content")
      .background(theme.colors[16])
      .child(std::move(trigger).absolute_at(x, y));
}

// Returns the overlays and hands the finished button back through `trigger`, overwriting what it
// held. The entries put many item looks into one picture: an icon with a shortcut, a check, a
// separator, a disabled item, and an open submenu with a highlighted danger item.
std::vector<El> menu_overlays(const KitTheme& theme, bool outlined, El& trigger) {
  MenuSpec spec("m");
  spec.trigger = El{}.key("button")
                     .width(Dimension::points(28))
                     .height(Dimension::points(28))
                     .radius(6)
                     .background(theme.colors[48]);
  spec.open = true;
  spec.outlined = outlined;
  MenuItem copy("Copy");
  copy.icon = theme.icons[9];
  copy.shortcut = "Ctrl+C";
  MenuItem wrap("Wrap lines");
  wrap.checked = MenuCheck::checked;
  MenuItem rename("Rename");
  rename.state = MenuItemState::disabled;
  MenuItem more("More");
  std::vector<MenuEntry> sub;
  sub.emplace_back(std::make_unique<MenuItem>("Details"));
  auto del = std::make_unique<MenuItem>("Delete");
  del->danger = true;
  del->state = MenuItemState::highlighted;
  sub.emplace_back(std::move(del));
  more.submenu = std::move(sub);
  more.submenu_open = true;
  spec = std::move(spec).item(std::move(copy)).item(std::move(wrap));
  // The separator goes straight into `entries` between the two chains of item() calls, which
  // places it between "Wrap lines" and "Rename".
  spec.entries.emplace_back(MenuSeparator{});
  spec = std::move(spec).item(std::move(rename)).item(std::move(more));
  std::vector<El> overlays;
  trigger = menu_button(std::move(spec), theme, overlays);
  return overlays;
}

TEST(KitPictures, AnOpenMenuInBothLooks) {
  for (bool outlined : {false, true}) {
    const KitTheme theme = kit_theme(true);
    El trigger;
    // Has to come before content_at, which moves from the trigger that this call fills.
    std::vector<El> overlays = menu_overlays(theme, outlined, trigger);
    const El root = kit_root(content_at(16, 12, std::move(trigger), theme), std::move(overlays));
    const RgbaImage image =
        testing::render_scene(root, SceneSize{400, 220, 1.0f, testing::SceneTheme::Dark});
    testing::expect_matches_reference(image, outlined ? "menu-outlined" : "menu-flat", kTolerance,
                                      kAllowed);
  }
}

// The choice and the highlight sit on different rows, so each mark shows by itself. Padding, two
// headings, four rows and two gaps make 8 + 56 + 112 + 4 = 180 points, below the list's limit of
// 206, so the list does not need to scroll.
TEST(KitPictures, AnOpenSelectWithTwoGroupsAndAHighlightedOption) {
  const KitTheme theme = kit_theme(true);
  SelectSpec spec("encoder", {"x264", "NVENC H.264", "NVENC HEVC", "AMF H.264"});
  spec.options[0].group = "Software";
  spec.options[1].group = "Hardware";
  spec.options[2].group = "Hardware";
  spec.options[3].group = "Hardware";
  spec.open = true;
  spec.highlighted = "NVENC HEVC";
  spec.placement = Placement::below_start;
  spec = std::move(spec).value("NVENC H.264");
  std::vector<El> overlays;
  El trigger = kit_select(std::move(spec), theme, overlays);
  const El root = kit_root(content_at(16, 12, std::move(trigger), theme), std::move(overlays));
  const RgbaImage image =
      testing::render_scene(root, SceneSize{260, 240, 1.0f, testing::SceneTheme::Dark});
  testing::expect_matches_reference(image, "select-open", kTolerance, kAllowed);
}

// The bar shows once the viewport's metrics came; the view reports them to
// the area's state itself, as a scroll in a window that always shows its
// bars would.
class ScrolledList : public testing::ScriptedHooks {
 public:
  // The lambda captures `this` and theme_ is a reference, so the object must stay where it is and
  // the theme must outlive it.
  explicit ScrolledList(const KitTheme& theme) : ScriptedHooks(StatesView{}), theme_(theme) {
    on_view = [this] { return build(); };
  }

 private:
  El build() {
    // The key is the one scroll_area makes from the id "list"; with any other key the metrics
    // would go to a state the area does not use.
    const std::shared_ptr<ScrollAreaState> state =
        scroll_area_state(el::build_record().window_id, "list-scroll-area");
    ScrollMetrics m;
    // Thirty rows of 24 plus a margin of 1 make 750 points, and taking off the 150 shown leaves
    // 600; a change to the rows or to the area's height has to be carried over here.
    m.max_offset_y = 600;
    m.width = m.shown_width = 160;
    m.height = m.shown_height = 150;
    scroll_bar::on_metrics(*state, m, 0.0, false, false, false);
    El rows = El{}.key("rows").column();
    for (int i = 0; i < 30; ++i) {
      rows = std::move(rows).child(
          El{}.height(Dimension::points(24)).margin_bottom(1).background(theme_.colors[48]));
    }
    El area = scroll_area(theme_, "list", std::move(rows))
                  .width(Dimension::points(160))
                  .height(Dimension::points(150));
    return kit_root(content_at(10, 10, std::move(area), theme_), {});
  }

  const KitTheme& theme_;
};

TEST(KitPictures, AScrollAreaWithItsBarShown) {
  const KitTheme theme = kit_theme(true);
  ScrolledList hooks(theme);
  // The area of 160 by 150 at (10, 10) leaves 10 points free on each side of the 180 by 170 scene.
  const RgbaImage image =
      testing::render_scene(hooks, SceneSize{180, 170, 1.0f, testing::SceneTheme::Dark});
  testing::expect_matches_reference(image, "scroll-area-bar", kTolerance, kAllowed);
}

}  // namespace
}  // namespace tarn::kit
