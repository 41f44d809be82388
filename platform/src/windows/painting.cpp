// Dirty regions, layers and window device contexts (see painting.h).
#include "windows/painting.h"

#include <algorithm>

#include "gdi/device_context.h"
#include "kernel/thread_queue.h"
#include "windows/screen_composer.h"

namespace quorix::windows {
namespace {

// Tracks what each window still has to repaint and creates the device contexts that draw into its
// top-level window's layer. Invalidation adds to a window's update region, kept in client
// coordinates, or sets its frame flag, and wakes the owning thread; NextToPaintLocked then finds a
// window with either mark. Device contexts are clipped to the visible region, worked out in layer
// coordinates from the window tree. The functions read and change that shared tree without locking
// it, so the caller must hold the window table's lock.
cairo_rectangle_int_t ToCairo(const RECT& rect) {
  return cairo_rectangle_int_t{rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left),
                               std::max<LONG>(0, rect.bottom - rect.top)};
}

RECT ClientBounds(const Window* window) {
  return RECT{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
}

void SubtractRect(cairo_region_t* region, const RECT& rect) {
  cairo_rectangle_int_t box = ToCairo(rect);
  cairo_region_subtract_rectangle(region, &box);
}

void IntersectRect(cairo_region_t* region, const RECT& rect) {
  cairo_rectangle_int_t box = ToCairo(rect);
  cairo_region_intersect_rectangle(region, &box);
}

// Visits a window before its children. The visitor is passed by reference and cannot end the walk;
// a return inside it skips just that one window, not its children.
void ForEachInTree(Window* window, const auto& visit) {
  visit(window);
  for (Window* child : window->children) ForEachInTree(child, visit);
}

}  // namespace

void EnsureLayerLocked(Window* top) {
  int width = std::max<LONG>(1, top->Width());
  // An empty window still gets a 1 by 1 layer, and comparing with the raised size keeps later
  // calls from replacing it again.
  int height = std::max<LONG>(1, top->Height());
  if (top->layer && cairo_image_surface_get_width(top->layer.get()) == width &&
      cairo_image_surface_get_height(top->layer.get()) == height)
    return;
  top->layer.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  gdi::ContextPtr cairo(cairo_create(top->layer.get()));
  cairo_set_source_rgb(cairo.get(), 1, 1, 1);
  cairo_paint(cairo.get());
  // The new surface is blank white and the old picture is gone, so the whole tree has to paint
  // again.
  InvalidateTreeLocked(top);
}

// A null rectangle means the whole client area. Parts outside are cut off: in a 100 by 50 client,
// {90,40,120,60} adds {90,40,100,50}. If nothing is left, neither the erase flag nor the thread is
// touched.
void InvalidateLocked(Window* window, const RECT* clientRect, bool erase) {
  RECT bounds = ClientBounds(window);
  RECT wanted = clientRect ? *clientRect : bounds;
  cairo_rectangle_int_t box = ToCairo(wanted);
  gdi::RegionPtr added(cairo_region_create_rectangle(&box));
  IntersectRect(added.get(), bounds);
  if (cairo_region_is_empty(added.get())) return;
  if (!window->update) window->update.reset(cairo_region_create());
  cairo_region_union(window->update.get(), added.get());
  // An erase request stays in force even when a later call asks for none.
  window->eraseNeeded = window->eraseNeeded || erase;
  kernel::WakeThreadQueue(window->threadId);
}

void InvalidateTreeLocked(Window* window) {
  ForEachInTree(window, [](Window* each) {
    each->frameNeeded = true;
    InvalidateLocked(each, nullptr, true);
    // InvalidateLocked returns before its own wake when the client area is empty, yet the frame
    // still has to be drawn.
    kernel::WakeThreadQueue(each->threadId);
  });
}

void InvalidateLayerAreaLocked(Window* top, const RECT& layerRect) {
  ForEachInTree(top, [&](Window* each) {
    if (!ShownLocked(each)) return;
    RECT whole = LayerRectLocked(each, false);
    // Right and bottom edges are exclusive, so rectangles that merely touch do not count as
    // overlapping.
    if (layerRect.right <= whole.left || layerRect.left >= whole.right || layerRect.bottom <= whole.top ||
        layerRect.top >= whole.bottom)
      return;
    each->frameNeeded = true;
    RECT client = LayerRectLocked(each, true);
    // From layer to client coordinates: with the client at (40,50), {50,60,80,90} becomes
    // {10,10,40,40}.
    RECT inClient{layerRect.left - client.left, layerRect.top - client.top, layerRect.right - client.left,
                  layerRect.bottom - client.top};
    InvalidateLocked(each, &inClient, true);
    kernel::WakeThreadQueue(each->threadId);
  });
}

// Both origins are screen positions, so subtracting the top-level window's corner gives the layer
// position: a child at (35,60) under a window at (10,20) lies at (25,40). The result is not
// clipped to the layer.
RECT LayerRectLocked(const Window* window, bool client) {
  const Window* top = window;
  while (top->IsChild()) top = top->parent;
  POINT origin = client ? ClientOriginLocked(window) : WindowOriginLocked(window);
  LONG x = origin.x - top->rect.left;
  LONG y = origin.y - top->rect.top;
  if (client) return RECT{x, y, x + window->client.right - window->client.left, y + window->client.bottom - window->client.top};
  return RECT{x, y, x + window->Width(), y + window->Height()};
}

// The region is in layer coordinates, leaves out the window's visible children, and is empty for a
// window that is not shown. Other top-level windows are not subtracted, as each has its own layer.
gdi::RegionPtr VisibleRegionLocked(const Window* window, bool client) {
  gdi::RegionPtr region(cairo_region_create());
  if (!ShownLocked(window)) return region;
  cairo_rectangle_int_t start = ToCairo(LayerRectLocked(window, client));
  cairo_region_union_rectangle(region.get(), &start);
  for (const Window* child : window->children)
    if (child->Visible()) SubtractRect(region.get(), LayerRectLocked(child, false));
  // Up the tree: inside each ancestor's client area, not under a sibling in front.
  for (const Window* level = window; level->IsChild(); level = level->parent) {
    const Window* parent = level->parent;
    IntersectRect(region.get(), LayerRectLocked(parent, true));
    for (const Window* sibling : parent->children) {
      // Children are listed front to back, so the siblings before this one cover it and those
      // after it do not.
      if (sibling == level) break;
      if (sibling->Visible()) SubtractRect(region.get(), LayerRectLocked(sibling, false));
    }
  }
  return region;
}

Window* NextToPaintLocked(DWORD thread, const Window* filter) {
  Window* found = nullptr;
  WindowTable& table = WindowTable::Instance();
  if (!table.ThreadHasWindowsLocked(thread)) return nullptr;
  for (Window* top : table.TopLevelsLocked()) {
    if (found) break;
    ForEachInTree(top, [&](Window* each) {
      // The first match is kept, so a parent is painted before its children. Hidden windows are
      // passed over but keep their marks.
      if (found || each->threadId != thread || !ShownLocked(each)) return;
      bool dirty = each->frameNeeded || (each->update && !cairo_region_is_empty(each->update.get()));
      if (dirty && (!filter || IsSelfOrAncestorLocked(filter, each))) found = each;
    });
  }
  return found;
}

// A given clip must be in layer coordinates, because it is intersected with the visible region.
HDC CreateWindowDcLocked(const Window* window, bool client, const cairo_region_t* clip) {
  const Window* top = window;
  while (top->IsChild()) top = top->parent;
  gdi::RegionPtr visible = VisibleRegionLocked(window, client);
  if (clip) cairo_region_intersect(visible.get(), clip);
  RECT area = LayerRectLocked(window, client);
  // Without a layer, drawing goes to a throwaway 1 by 1 surface, so the caller still gets a
  // context.
  gdi::SurfacePtr surface = top->layer ? gdi::ShareSurface(top->layer.get())
                                       : gdi::SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  auto context = std::make_shared<gdi::DeviceContext>(std::move(surface), POINT{area.left, area.top}, std::move(visible));
  context->SetReleaseAction(&MarkScreenChanged);
  return gdi::AddDeviceContext(std::move(context));
}

}  // namespace quorix::windows
