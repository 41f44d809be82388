// Lays the find dialog's controls out for its client size: the Find/Stop
// button in the top right corner, the selectors and their labels up to it,
// the results list filling the rest.
#pragma once

#include "platform/types.h"

void LayOutFindDialog(HWND dialog, int width, int height);
// Sets the results list's single column to the list's width `width`, less the
// vertical scroll bar when the rows do not fit on one page.
void FitResultsColumn(HWND list, int width);
