// The editor component (see quorix_editor.h): keeps the option records and logs
// every call.
#include "quorix_editor.h"

#include <array>
#include <optional>
#include <vector>

#include "call_log.h"
#include "find/records/note_file_info.h"
#include "item_content.h"
#include "item_viewer.h"
#include "journal.h"

namespace {

using quorix::component::AppendCallLogLine;
using quorix::component::CallLine;

// Keeps byte copies of the option records, logs the calls that drive the editor, and opens items
// in the viewer or appends journal lines. The Set functions fill one shared array indexed by
// option kind. The edit and journal functions read the display, note and journal records back
// through Kept, so options must be set before the call that should use them. Logging comes before
// the viewer opens or the journal is written, and QuorixEditor_Destroy empties the array.
constexpr std::string_view kLogFile = "editor-calls.log";

// Indexed by QuorixEditorOptionKind, so the order must follow the enum: QuorixEditorJournal is 3
// and picks the fourth size, 536.
constexpr std::array<std::size_t, 5> kOptionSizes = {
    QuorixEditorDisplayOptionsSize, QuorixEditorEditorOptionsSize, QuorixEditorNoteOptionsSize,
    QuorixEditorJournalOptionsSize, QuorixEditorContactOptionsSize};

// All calls come from the find tool's user-interface thread, so the kept
// records need no lock.
std::array<std::optional<std::vector<unsigned char>>, 5>& KeptOptions() {
  // A function-local static is built on first use, so it is ready however early the first call
  // comes.
  static std::array<std::optional<std::vector<unsigned char>>, 5> kept;
  return kept;
}

// The constant 0 is the component's answer, which lets callers end with the log call itself.
int Log(const CallLine& line) {
  AppendCallLogLine(kLogFile, line);
  return 0;
}

// Copies exactly the size listed for the kind, so the caller's buffer must hold that many bytes,
// 188 for display options. A null pointer is still logged but leaves the earlier copy in place.
int KeepOptions(const char* function, QuorixEditorOptionKind kind, const void* options) {
  const std::size_t size = kOptionSizes[kind];
  if (options) {
    const auto* bytes = static_cast<const unsigned char*>(options);
    KeptOptions()[kind].emplace(bytes, bytes + size);
  }
  return Log(CallLine(function).Bytes("options", options, size));
}

// The pointer reaches into the kept vector, so it ends with the next record of that kind or with
// QuorixEditor_Destroy.
const BYTE* Kept(QuorixEditorOptionKind kind) {
  const auto& kept = KeptOptions()[kind];
  return kept ? kept->data() : nullptr;
}

// The viewer over `parent` when the item could be read; a record that is gone
// opens nothing.
void View(HWND parent, const std::optional<ItemContent>& content, const ViewerLook& look) {
  if (content) ShowItemViewer(parent, *content, look);
}

}  // namespace

extern "C" {

int QuorixEditor_Initialize(HWND mainWindow, HINSTANCE resourceLibrary, const RECT* area, int mode) {
  return Log(CallLine("QuorixEditor_Initialize")
                 .Handle("window", mainWindow)
                 .Handle("library", resourceLibrary)
                 .Rect("area", area)
                 .Number("mode", mode));
}

int QuorixEditor_HandleActivationChange(UINT state) {
  return Log(CallLine("QuorixEditor_HandleActivationChange").Number("state", state));
}

int QuorixEditor_Destroy() {
  // After this, appointments, tasks and contacts open in the default look and journal calls append
  // nothing until options are set again.
  for (auto& kept : KeptOptions()) kept.reset();
  return Log(CallLine("QuorixEditor_Destroy"));
}

int QuorixEditor_SetDisplayOptions(const void* options) {
  return KeepOptions("QuorixEditor_SetDisplayOptions", QuorixEditorDisplay, options);
}
int QuorixEditor_SetEditorOptions(const void* options) {
  return KeepOptions("QuorixEditor_SetEditorOptions", QuorixEditorEditor, options);
}
int QuorixEditor_SetNoteOptions(const void* options) {
  return KeepOptions("QuorixEditor_SetNoteOptions", QuorixEditorNote, options);
}
int QuorixEditor_SetJournalOptions(const void* options) {
  return KeepOptions("QuorixEditor_SetJournalOptions", QuorixEditorJournal, options);
}
int QuorixEditor_SetContactOptions(const void* options) {
  return KeepOptions("QuorixEditor_SetContactOptions", QuorixEditorContact, options);
}

int QuorixEditor_EditAppointment(HWND parent, const SYSTEMTIME* date, CEOID record, DWORD editorSetting,
                                 DWORD reserved1, DWORD reserved2, DWORD reserved3) {
  // Logged first because the viewer is modal: the line is there while the item is still open, and
  // also when the record cannot be read.
  Log(CallLine("QuorixEditor_EditAppointment")
                 .Handle("parent", parent)
                 .Date("date", date)
                 .Number("record", record)
                 .Number("setting", editorSetting)
                 .Number("reserved1", reserved1)
                 .Number("reserved2", reserved2)
                 .Number("reserved3", reserved3));
  // The date goes to the reader along with the id. The look is a value made before the viewer
  // starts, so options set while it is open do not change it.
  View(parent, ReadAppointmentContent(record, date), LookFromDisplayOptions(Kept(QuorixEditorDisplay)));
  return 0;
}

int QuorixEditor_EditTask(HWND parent, const SYSTEMTIME* date, CEOID record, DWORD editorSetting, DWORD reserved1,
                          DWORD reserved2) {
  Log(CallLine("QuorixEditor_EditTask")
          .Handle("parent", parent)
          .Date("date", date)
          .Number("record", record)
          .Number("setting", editorSetting)
          .Number("reserved1", reserved1)
          .Number("reserved2", reserved2));
  // The date is only logged; the task is read by its id alone.
  View(parent, ReadTaskContent(record), LookFromDisplayOptions(Kept(QuorixEditorDisplay)));
  return 0;
}

int QuorixEditor_EditContact(HWND parent, CEOID record, DWORD editorSetting, DWORD reserved1, DWORD reserved2) {
  Log(CallLine("QuorixEditor_EditContact")
          .Handle("parent", parent)
          .Number("record", record)
          .Number("setting", editorSetting)
          .Number("reserved1", reserved1)
          .Number("reserved2", reserved2));
  View(parent, ReadContactContent(record), LookFromDisplayOptions(Kept(QuorixEditorDisplay)));
  return 0;
}

int QuorixEditor_EditAlarmNote(HWND parent, NoteFileInfo* note) {
  CallLine line("QuorixEditor_EditAlarmNote");
  line.Handle("parent", parent);
  // A null note ends the call here, before its fields are read.
  if (!note) return Log(line.Handle("note", nullptr));
  Log(line.Number("noteKind", note->noteKind).Number("alarmId", note->alarmId).Text("path", WideView(note->fullPath)));
  // The content comes from the caller's note, not from a record id, so there is no empty result to
  // test as in View.
  ShowItemViewer(parent, ReadAlarmNoteContent(*note), LookFromNoteOptions(Kept(QuorixEditorNote)));
  return 0;
}

int QuorixEditor_JournalEntry(CEOID record, int entryType, DWORD reserved) {
  Log(CallLine("QuorixEditor_JournalEntry").Number("record", record).Number("type", entryType).Number("reserved", reserved));
  // The result is dropped: the call answers 0 even when no journal options are kept or the file
  // cannot be written.
  AppendJournalEntry(Kept(QuorixEditorJournal), record, entryType);
  return 0;
}

const void* QuorixEditor_KeptOptions(QuorixEditorOptionKind kind) {
  // The kind indexes an array of five, so a value outside the enum must be stopped before Kept.
  if (kind < QuorixEditorDisplay || kind > QuorixEditorContact) return nullptr;
  return Kept(kind);
}

}  // extern "C"
