#include "tarn-layout/height_reads.h"

#include <algorithm>

namespace tarn {

void HeightReads::begin_layout(std::size_t count) {
  if (stamps_.size() < count) stamps_.resize(count, 0);
  // Past the generations a stamp holds every slot is made fresh again.
  if (++generation_ == (1u << 31)) {
    std::ranges::fill(stamps_, 0u);
    generation_ = 1;
  }
}

}  // namespace tarn
