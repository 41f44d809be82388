// Image lists: a row of equally sized images, cut from a bitmap strip, drawn
// one at a time, optionally with a mask colour that becomes transparent.
//
// Example: icons 16 pixels wide from bitmap 103 with a pure green mask.
//   HIMAGELIST icons = ImageList_LoadImage(instance, MAKEINTRESOURCEW(103), 16, 0,
//                                          RGB(0, 255, 0), IMAGE_BITMAP, 0);
//   ImageList_Draw(icons, 2, dc, x, y, ILD_TRANSPARENT);
//   ImageList_Destroy(icons);
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILC_COLORDDB = 0x00FE;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_MASK = 0x0010;

constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
// Adds the images of a strip (its width divided by the image width). Returns the
// index of the first new image, -1 on failure. The mask bitmap is not used; use
// ImageList_AddMasked for transparency.
int ImageList_Add(HIMAGELIST list, HBITMAP images, HBITMAP mask);
// Pixels of the mask colour become transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP images, COLORREF maskColor);
// Loads a bitmap resource and cuts it into images `width` pixels wide; the
// image height is the bitmap's height. maskColor CLR_NONE: no transparency.
HIMAGELIST ImageList_LoadImageW(HINSTANCE instance, LPCWSTR name, int width, int grow, COLORREF maskColor, UINT type,
                                UINT flags);
inline HIMAGELIST ImageList_LoadImage(HINSTANCE instance, LPCWSTR name, int width, int grow, COLORREF maskColor,
                                      UINT type, UINT flags) {
  return ImageList_LoadImageW(instance, name, width, grow, maskColor, type, flags);
}
// ILD_TRANSPARENT draws the transparent pixels as they are (the background shows);
// ILD_NORMAL fills them with the list's background colour unless it is CLR_NONE.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
BOOL ImageList_Destroy(HIMAGELIST list);
