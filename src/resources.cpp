/*
 * Wraps the embedded PNG arrays and their sizes in spans, which view the bytes in place and own
 * nothing.
 */
#include "src/resources.h"

#include <cstddef>

namespace morvex {

extern const unsigned char kAppIconPng[];
extern const std::size_t kAppIconPngSize;
extern const unsigned char kTrayIdlePng[];
extern const std::size_t kTrayIdlePngSize;

std::span<const uint8_t> app_icon_png() {
  return {kAppIconPng, kAppIconPngSize};
}

std::span<const uint8_t> tray_idle_png() {
  return {kTrayIdlePng, kTrayIdlePngSize};
}

}  // namespace morvex
