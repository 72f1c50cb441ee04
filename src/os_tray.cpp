/*
 * Supplies the tray's menu and image for the current recording state, and shows desktop
 * notifications. Menu and image are built afresh from the `recording` flag on each call, so the
 * caller has to ask again when recording starts or stops. The recording image is computed pixel by
 * pixel, while the idle one is decoded from a PNG held in the program.
 */
#include <algorithm>
#include <cmath>

#include "base/fatal.h"
#include "src/os.h"
#include "src/resources.h"
#include "tarn-image/png/png.h"
#include "tarn-notify/notification.h"

namespace morvex {
namespace {

constexpr std::uint32_t kTraySize = 32;

tarn::TrayMenuItem entry(std::string id, std::string label) {
  return tarn::TrayMenuItem{std::move(id), std::move(label), true};
}

// A separator has no id and is not enabled, unlike the entries above.
tarn::TrayMenuItem separator() {
  return tarn::TrayMenuItem{std::nullopt, "", false};
}

// A disc of radius 11.5 around the square's centre with a one-pixel soft
// edge, in red 220, 38, 38 (not premultiplied).
tarn::TrayIconImage recording_disc() {
  tarn::TrayIconImage image{{}, kTraySize, kTraySize};
  image.rgba.reserve(std::size_t{kTraySize} * kTraySize * 4);
  for (std::uint32_t y = 0; y < kTraySize; ++y) {
    for (std::uint32_t x = 0; x < kTraySize; ++x) {
      // Distances run from the pixel's centre to the square's centre at 16, hence the half:
      // columns 15 and 16 lie at -0.5 and 0.5, which keeps the disc symmetric.
      float dx = static_cast<float>(x) + 0.5f - 16.0f;
      float dy = static_cast<float>(y) + 0.5f - 16.0f;
      // Full up to distance 10.5, nothing from 11.5 on, linear between. Pixel (26, 16) has dx 10.5
      // and dy 0.5, so distance 10.512, coverage 0.988 and alpha 252.
      float coverage = std::clamp(11.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      float alpha = std::clamp(std::round(coverage * 255.0f), 0.0f, 255.0f);
      image.rgba.insert(image.rgba.end(), {220, 38, 38, static_cast<std::uint8_t>(alpha)});
    }
  }
  return image;
}

}  // namespace

// The "record" id is the same in both states and only its label changes, so whoever handles the
// ids must look up the state itself.
std::vector<tarn::TrayMenuItem> tray_menu(bool recording) {
  return {entry("show", "Open Morvex"),
          entry("hide", "Hide window"),
          separator(),
          entry("record", recording ? "Stop recording" : "Start recording"),
          separator(),
          entry("quit", "Quit")};
}

// The idle image is part of the program: if it does not decode, the build
// is broken.
tarn::TrayIconImage tray_icon_image(bool recording) {
  if (recording) return recording_disc();
  auto idle = tarn::decode_png_bytes(tray_idle_png());
  if (!idle) base::fatal("the stored tray image does not decode: " + idle.error());
  return tarn::TrayIconImage{std::move(idle->pixels), idle->width, idle->height};
}

void notify_unless_foreground(std::string_view tag, std::string_view title, std::string_view body) {
  // The message is dropped, not kept for later.
  if (tarn::own_window_in_front()) return;
  tarn::Notification notification{std::string(tag), std::string(title)};
  notification.body = std::string(body);
  tarn::show_notification(std::move(notification));
}

}  // namespace morvex
