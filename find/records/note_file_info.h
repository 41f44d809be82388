// NoteFileInfo: the parsed file name of a note, as a note result carries it and
// as the suite's editor component receives it for the alarm-note editor. Because
// the object crosses into that component, its fields keep a fixed order and size;
// in a 32-bit build their offsets and the object's 1,636 bytes are checked here.
// The object is deleted through its virtual destructor, its only virtual function.
#pragma once

#include <cstddef>
#include <cstdint>

#include "find/records/fixed_layout_string.h"
#include "platform/types.h"

// Values of NoteFileInfo::noteKind.
constexpr INT NoteKindPlain = 3;
constexpr INT NoteKindAlarm = 4;

class NoteFileInfo {
 public:
  // Four empty texts, note kind 0, the no-date alarm time (4501-01-01 00:00), a
  // zero-filled full path and alarm id 0.
  NoteFileInfo();
  virtual ~NoteFileInfo();
  NoteFileInfo(const NoteFileInfo&) = default;
  NoteFileInfo& operator=(const NoteFileInfo&) = default;

  FixedLayoutString fileName;  // the name part of the path (after the last backslash)
  FixedLayoutString folder;    // the path up to and including its last backslash
  FixedLayoutString title;
  FixedLayoutString dateText;  // the alarm's date text; empty until computed
  INT noteKind = 0;            // NoteKindPlain or NoteKindAlarm
  SYSTEMTIME alarmTime{};      // all zero for a plain note
  WCHAR fullPath[MAX_PATH]{};  // the note's full path, zero-filled
  DWORD alarmId = 0;           // 0 when the name has no id
  BYTE reserved[1040]{};       // belongs to the editor component; neither set nor read here
};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"  // a class with a vtable; the compilers lay it out plainly
#endif
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(FixedLayoutString) == 12);
static_assert(offsetof(NoteFileInfo, fileName) == 4);
static_assert(offsetof(NoteFileInfo, folder) == 16);
static_assert(offsetof(NoteFileInfo, title) == 28);
static_assert(offsetof(NoteFileInfo, dateText) == 40);
static_assert(offsetof(NoteFileInfo, noteKind) == 52);
static_assert(offsetof(NoteFileInfo, alarmTime) == 56);
static_assert(offsetof(NoteFileInfo, fullPath) == 72);
static_assert(offsetof(NoteFileInfo, alarmId) == 592);
static_assert(offsetof(NoteFileInfo, reserved) == 596);
static_assert(sizeof(NoteFileInfo) == 1636);
#else
// Wider pointers move the offsets but not the order or the sizes of the fields.
static_assert(sizeof(FixedLayoutString) == 3 * sizeof(void*));
static_assert(offsetof(NoteFileInfo, fileName) == sizeof(void*));
static_assert(offsetof(NoteFileInfo, folder) == offsetof(NoteFileInfo, fileName) + sizeof(FixedLayoutString));
static_assert(offsetof(NoteFileInfo, title) == offsetof(NoteFileInfo, folder) + sizeof(FixedLayoutString));
static_assert(offsetof(NoteFileInfo, dateText) == offsetof(NoteFileInfo, title) + sizeof(FixedLayoutString));
static_assert(offsetof(NoteFileInfo, noteKind) == offsetof(NoteFileInfo, dateText) + sizeof(FixedLayoutString));
static_assert(offsetof(NoteFileInfo, alarmTime) == offsetof(NoteFileInfo, noteKind) + 4);
static_assert(offsetof(NoteFileInfo, fullPath) == offsetof(NoteFileInfo, alarmTime) + 16);
static_assert(offsetof(NoteFileInfo, alarmId) == offsetof(NoteFileInfo, fullPath) + 520);
static_assert(offsetof(NoteFileInfo, reserved) == offsetof(NoteFileInfo, alarmId) + 4);
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
