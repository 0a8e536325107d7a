// The fonts of the windows.  The families named first are those the
// windows were designed with; the metric-compatible Liberation families
// and DejaVu follow for systems that lack them.  Sizes are character
// heights in pixels, as the layouts are measured in pixels.
#pragma once

#include <QFont>

namespace tp {

// "MS Sans Serif": the default font of the windows.
QFont sansSerifFont(int pixelHeight, bool bold = false);
// "Arial".
QFont arialFont(int pixelHeight, bool bold = false);
// "Courier New": monospaced.
QFont courierFont(int pixelHeight, bool bold = false);
// The "System" font of the close button of the document window.
QFont systemFont(int pixelHeight, bool bold = false);

}  // namespace tp
