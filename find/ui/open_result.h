// Opening a hit of the results list in the suite's item editor component:
// before each edit call the editor gets the user's current option records,
// built from the suite Settings; after an appointment, task or contact has
// been shown, a journal entry for it follows. Activating a message row opens
// nothing; the row and its FindResult stay as they were.
//
// Example (the find dialog, on the list's item activation):
//   OpenActivatedResult(list, activation.iItem, mainWindow);
#pragma once

#include "find/records/find_result.h"
#include "platform/types.h"

// The system time handed to the appointment and task editors for a result's
// variant-time date; all zeros when the date cannot be converted (date 0 is
// 1899-12-30 00:00).
SYSTEMTIME EditorDate(DATE date);

// The four openings. Each passes the option records in the editor's order and
// returns the edit call's result.
int OpenAppointment(HWND parent, const SYSTEMTIME* date, CEOID record, DWORD editorSetting);
int OpenTask(HWND parent, const SYSTEMTIME* date, CEOID record, DWORD editorSetting);
int OpenContact(HWND parent, CEOID record, DWORD editorSetting);
// The note stays owned by its result; the input panel is put back afterwards.
int OpenAlarmNote(HWND parent, NoteFileInfo* note);

// Opens the result by its kind with `parent` as the editor's parent. Does
// nothing for a missing result or a message row.
void OpenResult(HWND parent, const FindResult* result);
// The same for row `index` of the results list.
void OpenActivatedResult(HWND list, int index, HWND parent);
