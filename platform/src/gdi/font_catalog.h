// Where the layer's fonts come from: makes the Tahoma-compatible face of the
// host's wine fonts known to fontconfig (it lives outside fontconfig's folders)
// before Pango starts, and turns a LOGFONTW into a Pango font description.
#pragma once

#include <memory>

#include "gdi/gdi_object.h"

namespace quorix::gdi {

// Adds the font folder to fontconfig once per process; every text path calls it
// before it asks Pango for anything. The folder is $QUORIX_FONT_DIR when set,
// else the one fonts-wine installs. A bold face of the folder whose outlines are
// no heavier than its family's regular ones is left out, so that bold text is
// the regular face emboldened rather than thin strokes on bold widths.
void EnsureFontsRegistered();

// A font object for the description: the face (DejaVu Sans when the face is
// missing), the weight, italic, and the pixel size from lfHeight (a positive
// height is the platform's cell: the face's platform ascent plus descent).
std::shared_ptr<FontObject> MakeFont(const LOGFONTW& description);

// The description of the platform's default user-interface font at the
// device's resolution (Tahoma, 8 points), normal or bold.
LOGFONTW DefaultFontDescription(bool bold);

}  // namespace quorix::gdi
