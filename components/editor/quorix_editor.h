// QuorixEditor: the suite's item editor component, a shared library that the
// find tool links by import. The find tool initialises it with its main window,
// offers it each activation change, hands it the user's option records before
// each edit call, opens appointments, tasks, contacts and alarm notes with it and
// asks it to journal each edited record.
//
// This build keeps the option records it is given (a copy each, readable
// through QuorixEditor_KeptOptions), records every call with its arguments in
// "editor-calls.log" in the device folder (format in call_log.h; option
// records are logged as their bytes, an alarm note as its kind, id and full
// path), shows the opened item read-only in a full-screen modal viewer on the
// device screen (item_viewer.h; an id that is not in the store opens nothing)
// and appends each journal entry to the journal file the journal options name
// (journal.h). It answers 0 from every function, also from
// QuorixEditor_HandleActivationChange, so the find tool handles activation itself.
#pragma once

#include <cstddef>

#include "platform/types.h"

class NoteFileInfo;

#define QUORIX_EDITOR_EXPORT __attribute__((visibility("default")))

// Sizes of the option records, in bytes. The display, editor and journal
// records start with their size; the note and contact records do not.
constexpr std::size_t QuorixEditorDisplayOptionsSize = 188;
constexpr std::size_t QuorixEditorEditorOptionsSize = 544;
constexpr std::size_t QuorixEditorNoteOptionsSize = 156;
constexpr std::size_t QuorixEditorJournalOptionsSize = 536;
constexpr std::size_t QuorixEditorContactOptionsSize = 28;

// Journal entry types.
constexpr int QuorixEditorJournalContact = 3;
constexpr int QuorixEditorJournalAppointment = 4;
constexpr int QuorixEditorJournalTask = 5;

// Which kept record QuorixEditor_KeptOptions returns.
enum QuorixEditorOptionKind { QuorixEditorDisplay, QuorixEditorEditor, QuorixEditorNote, QuorixEditorJournal,
                              QuorixEditorContact };

extern "C" {

QUORIX_EDITOR_EXPORT int QuorixEditor_Initialize(HWND mainWindow, HINSTANCE resourceLibrary, const RECT* area,
                                                 int mode);
// Non-zero: the component has handled the activation change.
QUORIX_EDITOR_EXPORT int QuorixEditor_HandleActivationChange(UINT state);
QUORIX_EDITOR_EXPORT int QuorixEditor_Destroy();

// Each record is valid only during the call; the component copies it.
QUORIX_EDITOR_EXPORT int QuorixEditor_SetDisplayOptions(const void* options);
QUORIX_EDITOR_EXPORT int QuorixEditor_SetEditorOptions(const void* options);
QUORIX_EDITOR_EXPORT int QuorixEditor_SetNoteOptions(const void* options);
QUORIX_EDITOR_EXPORT int QuorixEditor_SetJournalOptions(const void* options);
QUORIX_EDITOR_EXPORT int QuorixEditor_SetContactOptions(const void* options);

QUORIX_EDITOR_EXPORT int QuorixEditor_EditAppointment(HWND parent, const SYSTEMTIME* date, CEOID record,
                                                      DWORD editorSetting, DWORD reserved1, DWORD reserved2,
                                                      DWORD reserved3);
QUORIX_EDITOR_EXPORT int QuorixEditor_EditTask(HWND parent, const SYSTEMTIME* date, CEOID record, DWORD editorSetting,
                                               DWORD reserved1, DWORD reserved2);
QUORIX_EDITOR_EXPORT int QuorixEditor_EditContact(HWND parent, CEOID record, DWORD editorSetting, DWORD reserved1,
                                                  DWORD reserved2);
// The note stays owned by the caller.
QUORIX_EDITOR_EXPORT int QuorixEditor_EditAlarmNote(HWND parent, NoteFileInfo* note);
QUORIX_EDITOR_EXPORT int QuorixEditor_JournalEntry(CEOID record, int entryType, DWORD reserved);

// The last record of that kind the component was given (its size is the
// matching ...OptionsSize), or null when none was given since start or since
// QuorixEditor_Destroy.
QUORIX_EDITOR_EXPORT const void* QuorixEditor_KeptOptions(QuorixEditorOptionKind kind);

}  // extern "C"
