/*
 * Reserves one byte per record, then has `append_kind_classes` fill them; no records give an empty
 * vector.
 */
#include "tarn/runtime/paint/record_kinds.h"

#include "tarn-core/instance.h"

namespace tarn {

std::vector<std::uint8_t> classify_record_values(std::span<const Instance> records) {
  std::vector<std::uint8_t> out;
  out.reserve(records.size());
  append_kind_classes(out, records);
  return out;
}

}  // namespace tarn
