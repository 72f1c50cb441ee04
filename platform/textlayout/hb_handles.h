/*
 * Lets unique_ptr release HarfBuzz blobs, faces and fonts: one deleter, overloaded by pointer
 * type, drops the reference the handle owns.
 */
#pragma once

#include <hb.h>

#include <memory>

namespace textlayout {

struct HbDestroy {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
  void operator()(hb_face_t* face) const { hb_face_destroy(face); }
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};

using HbBlob = std::unique_ptr<hb_blob_t, HbDestroy>;
using HbFace = std::unique_ptr<hb_face_t, HbDestroy>;
using HbFont = std::unique_ptr<hb_font_t, HbDestroy>;

}  // namespace textlayout
