/*
 * Compares two keys field by field, so padding bytes never count.
 */
#include "tarn/memo/compare_key.h"

namespace tarn {

bool memo_key_equal(const MemoCompareKey& a, const MemoCompareKey& b) {
  return a.lead == b.lead && a.bytes == b.bytes && a.tail == b.tail;
}

}  // namespace tarn
