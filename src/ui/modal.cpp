/*
 * Builds a dialog's panel and actions row, then lays the finished dialog over the window.
 * push_modal takes the dialog whole, so content, buttons and dismissal must be attached before the
 * call.
 */
#include "src/ui/modal.h"

#include "src/palette.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

// Placed at the origin with both sides at 100 percent, so it follows the window's size.
El full_window(std::string key) {
  return El{}
      .key(std::move(key))
      .absolute_at(0.0f, 0.0f)
      .width(Dimension::percent(1.0f))
      .height(Dimension::percent(1.0f));
}

}  // namespace

// Only the width is fixed; the height follows the children.
El dialog_column(const AppPalette& palette, std::string key, std::string_view title, float width) {
  return El{}
      .key(std::move(key))
      .column()
      .role("dialog")
      .modal()
      .label(title)
      .width(Dimension::points(width))
      .padding(24.0f)
      .gap(12.0f, 12.0f)
      .background(palette[Swatch::surface])
      .border(palette.hairline, palette[Swatch::border])
      .radius(12.0f)
      .shadow(tarn::Shadow{0.0f, 4.0f, 12.0f, 0.0f, palette[Swatch::shadow_near]})
      .shadow(tarn::Shadow{0.0f, 24.0f, 48.0f, 0.0f, palette[Swatch::shadow_far]});
}

El dialog_actions(std::string key, std::vector<El> buttons) {
  return El{}
      .key(std::move(key))
      .width(Dimension::percent(1.0f))
      .gap(8.0f, 8.0f)
      .justify_content(MainAlign::End)
      .children(std::move(buttons));
}

void push_modal(const AppPalette& palette, std::string_view prefix, El dialog,
                std::vector<El>& overlays) {
  std::string name(prefix);
  // The scrim goes in before the layer, so that the dialog lies above the dimming.
  overlays.push_back(full_window(name + "-scrim")
                         .background(tarn::Color{0.0f, 0.0f, 0.0f, palette.dark ? 0.55f : 0.28f})
                         .decorative());
  // The padding keeps 16 points between the dialog and the window's edges.
  overlays.push_back(full_window(name + "-layer")
                         .padding(16.0f)
                         .align_items(CrossAlign::Center)
                         .justify_content(MainAlign::Center)
                         .child(std::move(dialog)));
}

}  // namespace morvex
