/*
 * Checks the comparison of a kept frame with a wholly drawn one, the text lines that report it,
 * and the row pitch and switch around it. Frames are plain byte vectors with one byte changed at a
 * known place, so the counts, the box and the printed line can be stated exactly.
 */
#include "tarn/render/loop_pixel_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn {
namespace {

// A 10 x 9 frame whose rows lie 256 bytes apart.
std::vector<std::byte> loop_check_frame() {
  return std::vector<std::byte>(256 * 9, std::byte{40});
}

TEST(LoopPixelCheck, ComparesTheKeptFrameWithTheWholeOneAndSaysWhere) {
  struct Case {
    const char* name;
    std::size_t byte;
    int change;
    LoopFrameComparison want;
    std::string line;
  };
  // These rectangles take no part in the comparison; they are only printed at the end of the line.
  const std::vector<std::array<std::uint32_t, 4>> rects{{0, 0, 4, 4}, {5, 6, 2, 2}};
  // Offsets are row times 256 plus 4 bytes per pixel plus the channel, so 256 * 7 + 4 * 5 + 2 is
  // the third byte of pixel (5, 7). The box's far edges are exclusive, hence 6 and 8. A change of
  // exactly 2 counts as differing but not as over the limit, and leaves the box unset.
  for (const Case& c : {
           Case{"off by 2",
                256 * 3 + 4 * 2,
                2,
                {1, 0, std::nullopt},
                "tarn: loop pixel check: 1 pixels differ from the whole frame, 0 by more than "
                "2/255; the frame's rectangles [[0, 0, 4, 4], [5, 6, 2, 2]]\n"},
           Case{"one pixel at (5, 7) off by 10 in red",
                256 * 7 + 4 * 5 + 2,
                10,
                {1, 1, LoopCheckBox{5, 7, 6, 8}},
                "tarn: loop pixel check: 1 pixels differ from the whole frame, 1 by more than "
                "2/255 within [5, 7, 6, 8]; the frame's rectangles [[0, 0, 4, 4], [5, 6, 2, 2]]\n"},
       }) {
    SCOPED_TRACE(c.name);
    const std::vector<std::byte> kept = loop_check_frame();
    std::vector<std::byte> whole = loop_check_frame();
    whole[c.byte] = std::byte(40 + c.change);
    const LoopFrameComparison got = compare_loop_frames(kept, whole, 10, 9, 256);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(loop_check_line(got, rects), c.line);
  }
  std::vector<std::byte> padded = loop_check_frame();
  // Ten pixels fill bytes 0 to 39 of a row, so byte 100 lies in the padding.
  padded[100] = std::byte{0};
  EXPECT_EQ(compare_loop_frames(loop_check_frame(), padded, 10, 9, 256).differ, 0u)
      << "bytes past a row's pixels are not compared";
}

TEST(LoopPixelCheck, SummariesPitchAndSwitch) {
  EXPECT_EQ(loop_check_summary(240, 1, false),
            "tarn: loop pixel check: 240 loop-only frames compared with whole frames, 1 differ\n");
  EXPECT_EQ(loop_check_summary(3, 0, true),
            "tarn: loop pixel check: 3 loop-only frames compared with whole frames, 0 differ (at "
            "the end)\n");
  // 100 pixels take 400 bytes, rounded up to 512; 64 pixels take exactly 256 and gain nothing.
  EXPECT_EQ(loop_check_pitch(100), 512u);
  EXPECT_EQ(loop_check_pitch(64), 256u);
  struct Case {
    const char* value;
    bool on;
  };
  // Only the exact text "2" turns the check on; "22" shows that a matching first character is not
  // enough.
  for (const Case& c : {Case{nullptr, false}, Case{"1", false}, Case{"true", false},
                        Case{"22", false}, Case{"2", true}}) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(loop_check_switch(c.value), c.on);
  }
}

}  // namespace
}  // namespace tarn
