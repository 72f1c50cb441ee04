#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tarn-text/style/text_style.h"

namespace tarn {

// Where the byte range `run` of a text lies once elision has replaced the
// bytes `cut` with the three bytes of "…". A run reaching into the cut from
// before it covers the ellipsis; one starting inside the cut and ending in
// it becomes empty at the ellipsis' end.
[[nodiscard]] ByteSpan run_through_cut(ByteSpan run, ByteSpan cut);

// Appends a copy of every run (any record with `start` and `end` byte
// offsets) with its range moved through the cut.
template <class Run>
void copy_text_runs(std::span<const Run> runs, ByteSpan cut, std::vector<Run>& out) {
  out.reserve(out.size() + runs.size());
  for (const Run& run : runs) {
    Run copy = run;
    const ByteSpan moved = run_through_cut({run.start, run.end}, cut);
    copy.start = moved.start;
    copy.end = moved.end;
    out.push_back(std::move(copy));
  }
}

// A copy of `run` for every two consecutive `boundaries` (sorted), with
// those as its start and end.
template <class Run>
[[nodiscard]] std::vector<Run> split_runs_at(const Run& run,
                                             std::span<const std::uint32_t> boundaries) {
  std::vector<Run> pieces;
  for (std::size_t i = 1; i < boundaries.size(); ++i) {
    Run& piece = pieces.emplace_back(run);
    piece.start = boundaries[i - 1];
    piece.end = boundaries[i];
  }
  return pieces;
}

}  // namespace tarn
