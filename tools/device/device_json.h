// A whole device in one JSON file, applied by "quorix-device load":
//
//   {
//     "registry": {"HKEY_LOCAL_MACHINE\\Software\\Halvern\\Quorix": {
//                    "AppLocation": "\\Program Files\\Quorix\\Quorix.exe",   text -> REG_SZ
//                    "LineIndex": 101,                                         number -> REG_DWORD
//                    "Core.Journal": {"hex": "000000000100000000000000"},      REG_BINARY
//                    "Folders": {"multi_sz": ["a", "b"]},  "Path": {"expand_sz": "..."},
//                    "Other": {"type": 11, "hex": "01"}}},                    any type
//     "categories": [...], "contacts": [...], "appointments": [...], "tasks": [...],   (pim_json.h)
//     "databases": [{"name": "Extra Database", "type": 0, "records": [{"properties": [...]}]}],
//     "folders": ["\\Storage Card\\My Documents"],
//     "notes": [{"path": "\\My Documents\\Shopping.pwi", "text": "milk", "encoding": "utf16"},
//               {"path": "\\My Documents\\Ink.pwi", "file": "ink.bin"}],
//     "buttons": [{"button": 1, "program": "\\Program Files\\Quorix\\QuorixViewTasks.exe", "down": false}]
//   }
//
// The value name "@" (or "") is a key's default value. Files named in the
// description are found relative to the description's folder. Sections may be
// left out; records are added to what the device already holds.
#pragma once

#include <filesystem>
#include <string>

#include "property_json.h"

namespace quorix::device_tool {

struct LoadSummary {
  int registryValues = 0;
  int records = 0;
  int notes = 0;
};

// What a load tells and asks while it writes, so that a journal can see it
// finished after a stop (load_journal.h). The order of writes: the records,
// all in one commit (with the journal's mark); then the registry values, the
// folders and the notes (each replaced whole), the buttons.
class LoadProgress {
 public:
  virtual ~LoadProgress() = default;
  // The description is checked and nothing is written yet.
  virtual void Checked() {}
  // True when an earlier run of this load committed its records.
  virtual bool RecordsCommitted() { return false; }
  // Inside the records' transaction, just before its commit.
  virtual void CommittingRecords() {}
  // After each step of the writes (the names of test_kill_point.h).
  virtual void Passed(const char*) {}
};

LoadSummary LoadDevice(const Json& description, const std::filesystem::path& baseDir, LoadProgress& progress);
// A load that nothing follows (the fuzz target's).
LoadSummary LoadDevice(const Json& description, const std::filesystem::path& baseDir);

// Hardware buttons: which program a button starts and whether it is held.
// Kept under HKEY_LOCAL_MACHINE\Hardware\Buttons\<key code as two hex digits>
// as "Program" (REG_SZ, a device path) and "Down" (REG_DWORD, 1 while held).
// Button 1 to 6 are the application buttons, key codes 0xC1 to 0xC6.
BYTE ButtonKeyCode(const std::string& button);
void SetButtonProgram(BYTE keyCode, const std::string& program);
void SetButtonDown(BYTE keyCode, bool down);

// Creates the standard databases (appointments, contacts, tasks, categories) when missing.
void EnsureStandardDatabases();

}  // namespace quorix::device_tool
