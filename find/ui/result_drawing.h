// Drawing of the results list's rows. The list draws nothing itself: every row
// carries only its FindResult, and the dialog answers the list's custom-draw
// notification with the calls below, which paint the background, the icon of
// image list A, the texts in the bold font and a separator line per row (a
// message row shows only its text).
//
// Example (the find dialog's WM_NOTIFY handling):
//   if (header->code == NM_CUSTOMDRAW) {
//     LRESULT answer = AnswerResultsCustomDraw(list, *reinterpret_cast<NMLVCUSTOMDRAW*>(header));
//     SetWindowLongW(dialog, DWL_MSGRESULT, answer);
//   }
#pragma once

#include <functional>

#include "find/records/find_result.h"
#include "platform/controls.h"
#include "platform/types.h"
#include "platform/wide_string.h"

// Background of a selected or focused row, and of every other row.
constexpr COLORREF SelectedRowColor = 0xC0C0C0;
constexpr COLORREF RowColor = 0xFFFFFF;

// What the list is told to do at a drawing stage: notify per row at the
// pre-paint stage, skip the default drawing of a row it has drawn, 0 otherwise.
// Draws the row at the item pre-paint stage.
LRESULT AnswerResultsCustomDraw(HWND list, const NMLVCUSTOMDRAW& draw);

// Draws row `index` of the list (its FindResult; an empty row when it has none)
// into dc.
void DrawResultRow(HWND list, HDC dc, int index);

// Fills `rect`, grown by scaleX(1) to the right and scaleY(1) downwards, in a
// solid colour.
void FillRow(HDC dc, const RECT& rect, COLORREF color);

// `text` as it fits into `width` pixels by `measure` (the width of a text,
// never smaller for a longer prefix): unchanged when it fits, otherwise cut at
// its end, never below one character, until what is left and "..." fit,
// followed by "...".
WideString ShortenResultText(WideStringView text, LONG width, const std::function<LONG(WideStringView)>& measure);

// Draws `text` into `box`, shortened as ShortenResultText does with the bold
// font, vertically centred.
void DrawResultText(HDC dc, WideStringView text, const RECT& box);
