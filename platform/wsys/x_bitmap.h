#pragma once

#include <memory>

#include "base/result.h"
#include "platform/wsys/cpu_bitmap.h"
#include "platform/wsys/geometry.h"

namespace wsys {

// A CPU bitmap for an X11 window, given as the Display and Window handles
// SDL reports (void* and an XID so that no Xlib header is needed here):
// an image of depth 24 in memory shared with the server (MIT-SHM), or in
// our own memory copied over the connection where the server offers no
// shared memory. Fails unless the window's visual is 24-bit true colour
// with red, green and blue in the bytes of a little-endian BGRX word.
[[nodiscard]] base::Result<std::unique_ptr<CpuBitmap>> make_x_bitmap(void* display,
                                                                     unsigned long window,
                                                                     PhysicalSize size);

}  // namespace wsys
