/*
 * Holds one process-wide atomic, created as NotYetKnown on the first call.
 */
#include "tarn-text/subpixel_status.h"

namespace tarn {

std::atomic<SubpixelStatus>& gpu_subpixel_status() {
  static std::atomic<SubpixelStatus> status{SubpixelStatus::NotYetKnown};
  return status;
}

}  // namespace tarn
