#include "tarn-text/subpixel_status.h"

namespace tarn {

std::atomic<std::uint8_t>& gpu_subpixel_status() {
  static std::atomic<std::uint8_t> status{0};
  return status;
}

}  // namespace tarn
