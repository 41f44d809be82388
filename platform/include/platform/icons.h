// Icons: a module's icon groups loaded as icon handles, and the images behind
// them. An icon group resource (RT_GROUP_ICON) is a directory of the images of
// one icon in several sizes and colour depths, each an RT_ICON resource of the
// same module (here a PNG file); loading picks the image that fits the size
// asked for.
//
// Example: the class icon and a small icon of the program's group 1.
//   windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));        // 32 x 32
//   HICON small = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0));
//   ...
//   DestroyIcon(small);
#pragma once

#include "platform/gdi.h"
#include "platform/image_list.h"  // IMAGE_BITMAP, IMAGE_ICON, LR_DEFAULTCOLOR
#include "platform/types.h"

constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_SHARED = 0x8000;

// An image of a module: IMAGE_ICON loads icon group `name` at cx x cy pixels
// (0 with LR_DEFAULTSIZE: the system icon size; 0 without it: the size of the
// group's first image), taking the image of that size with the most colours,
// otherwise the nearest size stretched. IMAGE_BITMAP loads a bitmap resource.
// LR_SHARED hands out one icon per module, name and size; it is never freed.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// Icon group `name` at the system icon size (SM_CXICON), shared.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// Frees an icon that is not shared; a shared icon stays (TRUE).
BOOL DestroyIcon(HICON icon);

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;   // 1 where the picture is transparent; the caller deletes it
  HBITMAP hbmColor;  // the picture; the caller deletes it
};
BOOL GetIconInfo(HICON icon, ICONINFO* info);
