// Dirty regions, layers and window device contexts. Each top-level window
// draws into a layer of its own size; its descendants draw into the same layer
// at their place, each clipped to what of it is visible (inside its ancestors,
// not under its children or the siblings in front of it). Invalidating only
// records a dirty region; the window's thread gets WM_PAINT when it has nothing
// else to do, and the screen is composed after the pass.
#pragma once

#include "gdi/cairo_handles.h"
#include "windows/window_table.h"

namespace quorix::windows {

// All of these run under the window table's lock.

// Gives a top-level window a layer of its size (a new one after a resize,
// with everything in it invalidated).
void EnsureLayerLocked(Window* top);
// Adds a client rectangle (null: the whole client area) to the dirty region
// and wakes the window's thread.
void InvalidateLocked(Window* window, const RECT* clientRect, bool erase);
// The window, its frame and all its descendants.
void InvalidateTreeLocked(Window* window);
// Everything shown in a top-level window's tree that overlaps a rectangle of its layer.
void InvalidateLayerAreaLocked(Window* top, const RECT& layerRect);
// The window's rectangle (or its client area) in its layer's coordinates.
RECT LayerRectLocked(const Window* window, bool client);
// The visible part of the window (or of its client area), layer coordinates.
gdi::RegionPtr VisibleRegionLocked(const Window* window, bool client);
// A window of the thread that waits for WM_PAINT and passes the filter.
Window* NextToPaintLocked(DWORD thread, const Window* filter);
// A device context on the window's layer with its origin at the client area
// (or the window's corner), clipped to the visible part and, when given, to a
// region in layer coordinates.
HDC CreateWindowDcLocked(const Window* window, bool client, const cairo_region_t* clip);

}  // namespace quorix::windows
