/*
 * Copies the texel bytes of each row out of a mapped buffer, dropping the padding between rows,
 * and unmaps it afterwards.
 */
#include "tarn-staging/readback.h"

#include "base/fatal.h"

namespace tarn {

std::optional<std::vector<std::uint8_t>> read_back_rows(const ReadbackRows& rows) {
  std::span<std::byte> view = rows.buffer.mapped_range();
  // A mapped buffer of size 0 also gives an empty view, so the map state decides between nothing
  // and an empty result.
  if (view.empty() && rows.buffer.map_state() != gpu::MapState::Mapped) return std::nullopt;
  std::uint32_t row = rows.width * rows.bytes_per_texel;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::size_t{rows.height} * row);
  for (std::uint32_t i = 0; i < rows.height; ++i) {
    std::size_t from = std::size_t{i} * rows.padded_bytes_per_row;
    if (from + row > view.size()) base::fatal("a readback row outside its buffer");
    const auto* start = reinterpret_cast<const std::uint8_t*>(view.data() + from);
    bytes.insert(bytes.end(), start, start + row);
  }
  rows.buffer.unmap();
  return bytes;
}

}  // namespace tarn
