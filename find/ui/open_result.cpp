// Opening a hit in the item editor component (see open_result.h).
#include "find/ui/open_result.h"

#include "components/editor/quorix_editor.h"
#include "find/ui/editor_options.h"
#include "find/ui/results_list.h"
#include "platform/file_time.h"
#include "platform/shell.h"

namespace {

// Turns an activated list row into an edit call. OpenActivatedResult fetches the row's FindResult,
// OpenResult picks an opening by its kind, and that opening hands the editor freshly built option
// records before it starts the edit. Appointments, tasks and contacts are journaled afterwards
// under their record id; notes take only the note options and have the input panel's state
// restored instead.
void PassDisplayAndEditorOptions(int kind) {
  const DisplayOptionsRecord display = BuildDisplayOptions(kind);
  QuorixEditor_SetDisplayOptions(display.data());
  const EditorOptionsRecord editor = BuildEditorOptions();
  QuorixEditor_SetEditorOptions(editor.data());
}

void PassNoteOptions() {
  const NoteOptionsRecord note = BuildNoteOptions();
  QuorixEditor_SetNoteOptions(note.data());
}

void PassJournalOptions() {
  const JournalOptionsRecord journal = BuildJournalOptions();
  QuorixEditor_SetJournalOptions(journal.data());
}

}  // namespace

SYSTEMTIME EditorDate(DATE date) {
  SYSTEMTIME time{};
  // A failed conversion may have left fields half written, so the result is zeroed again rather
  // than trusted.
  if (!VariantTimeToSystemTime(date, &time)) time = SYSTEMTIME{};
  return time;
}

int OpenAppointment(HWND parent, const SYSTEMTIME* date, CEOID record, DWORD editorSetting) {
  PassDisplayAndEditorOptions(EditorKindAppointment);
  PassNoteOptions();
  PassJournalOptions();
  const int result = QuorixEditor_EditAppointment(parent, date, record, editorSetting, 0, 0, 0);
  // The journal call does not look at the edit's result, which is kept aside so that the caller
  // still gets it unchanged.
  QuorixEditor_JournalEntry(record, QuorixEditorJournalAppointment, 0);
  return result;
}

int OpenTask(HWND parent, const SYSTEMTIME* date, CEOID record, DWORD editorSetting) {
  PassDisplayAndEditorOptions(EditorKindTask);
  PassNoteOptions();
  PassJournalOptions();
  const int result = QuorixEditor_EditTask(parent, date, record, editorSetting, 0, 0);
  QuorixEditor_JournalEntry(record, QuorixEditorJournalTask, 0);
  return result;
}

int OpenContact(HWND parent, CEOID record, DWORD editorSetting) {
  PassDisplayAndEditorOptions(EditorKindContact);
  PassNoteOptions();
  // Contacts alone need this record, and it goes in between the note and the journal options.
  const ContactOptionsRecord contact = BuildContactOptions();
  QuorixEditor_SetContactOptions(contact.data());
  PassJournalOptions();
  const int result = QuorixEditor_EditContact(parent, record, editorSetting, 0, 0);
  QuorixEditor_JournalEntry(record, QuorixEditorJournalContact, 0);
  return result;
}

int OpenAlarmNote(HWND parent, NoteFileInfo* note) {
  PassNoteOptions();
  // The panel's state has to be read before the edit call, because editing may raise or lower it.
  // Only the SIPF_ON bit counts afterwards: set, the panel is shown again; clear, it is hidden.
  SIPINFO panel{};
  panel.cbSize = kSipInfoPlatformSize;
  SipGetInfo(&panel);
  const int result = QuorixEditor_EditAlarmNote(parent, note);
  SipShowIM((panel.fdwFlags & SIPF_ON) ? SIPF_ON : SIPF_OFF);
  return result;
}

void OpenResult(HWND parent, const FindResult* result) {
  // RowResult gives null for a row it cannot read and for one whose result ClearResults has
  // already freed.
  if (!result) return;
  switch (result->kind) {
    case ItemKind::AlarmNote:
    case ItemKind::AlarmNoteNoId:
    case ItemKind::Note:
      OpenAlarmNote(parent, result->Note());
      break;
    case ItemKind::Appointment:
    case ItemKind::AllDayAppointment: {
      // The editor takes the date by pointer, so this local copy has to outlive the whole edit
      // call.
      const SYSTEMTIME date = EditorDate(result->date);
      OpenAppointment(parent, &date, result->RecordId(), EditorSetting());
      break;
    }
    case ItemKind::Contact:
      OpenContact(parent, result->RecordId(), EditorSetting());
      break;
    case ItemKind::Task: {
      const SYSTEMTIME date = EditorDate(result->date);
      OpenTask(parent, &date, result->RecordId(), EditorSetting());
      break;
    }
    default:
      break;
  }
}

void OpenActivatedResult(HWND list, int index, HWND parent) { OpenResult(parent, RowResult(list, index)); }
