// Between the windows and the device screen: records that what the screen
// shows has changed, and composes a new frame from the top-level windows'
// layers once the painting of a pass is done.
#pragma once

namespace quorix::windows {

// Something visible changed (a layer was drawn, a window moved, the
// foreground or the cursor changed).
void MarkScreenChanged();
// Composes and presents a frame when something changed since the last one.
void ComposeIfChanged();

}  // namespace quorix::windows
