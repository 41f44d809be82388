// NoteFileInfo: a new object's starting values.
#include "find/records/note_file_info.h"

#include "find/dates/calendar.h"

NoteFileInfo::NoteFileInfo() { SetNoDate(alarmTime); }

// Members go in reverse order of declaration: date text, title, folder, file name.
NoteFileInfo::~NoteFileInfo() = default;
