#pragma once

// Image files that cost far more decoded than stored: what a hostile or
// broken thumbnail, portrait or pasted file looks like.

#include <cstdint>
#include <vector>

namespace testing {

// A PNG of `side` × `side` pixels, deflated a row at a time so that making
// it never holds the picture: 8-bit RGB, or 16-bit RGBA whose channels read
// 0x4000, 0x8000, 0xC000 and 0xFFFF.
std::vector<uint8_t> huge_png(uint32_t side, bool sixteen_bit_rgba);

// About a kilobyte of JPEG whose frame header claims 8192 × 8192: its scan
// ends long before the rows it promises.
std::vector<uint8_t> jpeg_claiming_8192();

}  // namespace testing
