#pragma once

#include "tarn-text/icon/records.h"

// The icons the paint tests draw: a still square, a square that slides to
// the right once a second, and a still bar along the top edge that shows
// which way it is turned.
namespace tarn::test_icons {

inline const icon::IconSource kSquare{"square", R"(<rect x="2" y="2" width="12" height="12"/>)",
                                      16};
inline const icon::IconSource kSpinner{
    "spinner",
    "<g><rect x=\"2\" y=\"6\" width=\"4\" height=\"4\"/><animateTransform "
    "attributeName=\"transform\" type=\"translate\" values=\"0 0;8 0\" "
    "dur=\"1s\" repeatCount=\"indefinite\"/></g>",
    16};
inline const icon::IconSource kTopBar{"top-bar", R"(<rect x="2" y="2" width="12" height="4"/>)",
                                      16};

}  // namespace tarn::test_icons
