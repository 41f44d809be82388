// The option records the find tool hands the item editor component before each
// edit call, built from the suite Settings so that the editor looks and
// behaves as it does in the suite's main program. All numbers little-endian;
// each text ends in a zero and is zero-filled behind it.
//
// Example: the display options for a task.
//   DisplayOptionsRecord display = BuildDisplayOptions(EditorKindTask);
//   QuorixEditor_SetDisplayOptions(display.data());
#pragma once

#include <array>

#include "find/settings/settings.h"
#include "platform/types.h"

using DisplayOptionsRecord = std::array<BYTE, 188>;
using EditorOptionsRecord = std::array<BYTE, 544>;
using NoteOptionsRecord = std::array<BYTE, 156>;  // no size field
using JournalOptionsRecord = std::array<BYTE, 536>;
using ContactOptionsRecord = std::array<BYTE, 28>;  // no size field

// kind: EditorKindAppointment, EditorKindContact or EditorKindTask.
DisplayOptionsRecord BuildDisplayOptions(int kind);
EditorOptionsRecord BuildEditorOptions();
NoteOptionsRecord BuildNoteOptions();
JournalOptionsRecord BuildJournalOptions();
ContactOptionsRecord BuildContactOptions();

// The editor setting handed to the appointment, task and contact editors.
DWORD EditorSetting();
