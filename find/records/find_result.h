// FindResult: one search hit on its way from a worker to the results list (or one
// message row of the list), and ItemKind, the kind of a hit and the index of its
// icon.
#pragma once

#include <memory>
#include <variant>

#include "find/records/compact_text.h"
#include "find/records/note_file_info.h"
#include "platform/types.h"
#include "platform/wide_string.h"

enum class ItemKind : INT {
  MessageRow = -1,
  AlarmNote = 0,
  Appointment = 1,
  Contact = 2,
  Task = 3,
  AllDayAppointment = 4,
  AlarmNoteNoId = 5,
  Note = 6,
};

// What a hit refers to: a record's object id in its database, or the parsed file
// name of a note, which the result owns and deletes with itself.
using FindItem = std::variant<CEOID, std::unique_ptr<NoteFileInfo>>;

struct FindResult {
  FindItem item{CEOID{0}};
  ItemKind kind = ItemKind::MessageRow;
  DATE date = 0;  // variant time; 0 until a builder sets it
  // Compact: a find of a common word holds hundreds of thousands of results.
  CompactText label;
  CompactText description;
  CompactText detail;

  // The record id of a record hit; 0 for a note or a message row.
  CEOID RecordId() const {
    const CEOID* id = std::get_if<CEOID>(&item);
    return id ? *id : 0;
  }
  // The note of a note hit; null otherwise.
  NoteFileInfo* Note() const {
    const auto* note = std::get_if<std::unique_ptr<NoteFileInfo>>(&item);
    return note ? note->get() : nullptr;
  }
};
