// What the item viewer shows of one item: a title and labelled lines, read from
// the object store by the record's object id (or from a note's file). Fields
// that are empty are left out. Nothing is written.
//
// Example:
//   if (std::optional<ItemContent> content = ReadContactContent(recordId)) ...
#pragma once

#include <optional>
#include <vector>

#include "platform/types.h"
#include "platform/wide_string.h"

class NoteFileInfo;

struct ViewerLine {
  WideString label;  // "Mobile", "Notes", ...
  WideString value;  // may hold line breaks
};

struct ItemContent {
  WideString title;
  std::vector<ViewerLine> lines;

  // Adds a line unless the value is empty.
  void Add(WideStringView label, WideStringView value);
  // Every line as "label: value", one after the other; the title first.
  WideString Text() const;
};

// Nothing when the record cannot be read. `date` is the occurrence the caller
// opens (device local time); for a changed occurrence of a series its own
// subject, location, times and notes are shown.
std::optional<ItemContent> ReadAppointmentContent(CEOID record, const SYSTEMTIME* date);
std::optional<ItemContent> ReadTaskContent(CEOID record);
std::optional<ItemContent> ReadContactContent(CEOID record);
// The note's title, its alarm date and the text of its file.
ItemContent ReadAlarmNoteContent(const NoteFileInfo& note);
