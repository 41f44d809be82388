// Note file names: the three name forms, the alarm stamp and id, the alarm's date
// text against a fixed device clock, and the note row a hit becomes.
#include <gtest/gtest.h>

#include <string>

#include "find/engine/note_file_name.h"
#include "note_device.h"
#include "platform/wide_string.h"

namespace {

using quorix::testing::Describe;
using quorix::testing::MakeTime;

// Checks note name handling at three depths: ParseAlarmStamp on a bare stamp, ParseNoteFileName on
// a path, and MakeNoteResult on the FindResult row built from a path. The parser tests run without
// a fixture. The row tests use the NoteDevice fixture, and where the present moment could matter
// they call SetNow before the row is made. Texts are compared as UTF-8 and times through Describe,
// so a failure prints readable values.
std::string Utf8(WideStringView text) { return WideToUtf8(text); }

// The alarm texts are read against a device clock the tests fix.
using NoteNames = notes_test::NoteDevice;

// SYSTEMTIME has no operator==, so two times count as equal when Describe gives them the same
// text.
bool SameFields(const SYSTEMTIME& a, const SYSTEMTIME& b) { return Describe(a) == Describe(b); }

TEST(NoteFileNameParse, NameFormsGiveKindTitleIdAndAlarmTime) {
  // The twelve-digit stamp holds no weekday, so the expected time sets it separately.
  const SYSTEMTIME dentist = [] {
    SYSTEMTIME time = MakeTime(2024, 1, 15, 18, 30);
    time.wDayOfWeek = 1;  // a Monday
    return time;
  }();
  struct Case {
    const char16_t* name;
    INT kind;
    const char16_t* title;
    // The id is read as hex digits in either letter case: 1A is 1 * 16 + 10 = 26. A missing id and
    // eight zeros both give 0, and the 'z' in 0000z001 does not reject the name.
    DWORD id;
    // The empty value means all fields zero. A plain name must therefore overwrite the year 4501
    // that a new NoteFileInfo starts with.
    SYSTEMTIME alarm;
  };
  // A stamp that fails its checks does not fail the parse: the name becomes a plain note whose
  // title ends before the ']'. So 202413011200]x.pwi, with month 13, is titled 202413011200 and
  // not x.
  const Case cases[] = {
      {u"Shopping.pwi", NoteKindPlain, u"Shopping", 0, {}},
      {u"202401151830]0000001A]Dentist.pwi", NoteKindAlarm, u"Dentist", 26, dentist},
      {u"202401151830]0000001a]Dentist.pwi", NoteKindAlarm, u"Dentist", 26, dentist},
      {u"202401151830]Dentist.pwi", NoteKindAlarm, u"Dentist", 0, dentist},
      {u"202401151830]00000000]Dentist.pwi", NoteKindAlarm, u"Dentist", 0, dentist},
      {u"202401151830]FFFFFFFF]Dentist.pwi", NoteKindAlarm, u"Dentist", 0xFFFFFFFF, dentist},
      {u"202401151830]0000z001]Dentist.pwi", NoteKindAlarm, u"Dentist", 1, dentist},
      {u"202401151830]0000001A]Trip.draft.pwi", NoteKindAlarm, u"Trip", 26, dentist},
      {u"20240115183]x.pwi", NoteKindPlain, u"20240115183", 0, {}},
      {u"189912312359]x.pwi", NoteKindPlain, u"189912312359", 0, {}},
      {u"300001010000]x.pwi", NoteKindPlain, u"300001010000", 0, {}},
      {u"202413011200]x.pwi", NoteKindPlain, u"202413011200", 0, {}},
      {u"202401320000]x.pwi", NoteKindPlain, u"202401320000", 0, {}},
      {u"202401152400]x.pwi", NoteKindPlain, u"202401152400", 0, {}},
      {u"202401151860]x.pwi", NoteKindPlain, u"202401151860", 0, {}},
      {u"2024011518+0]x.pwi", NoteKindPlain, u"2024011518+0", 0, {}},
      {u"Trip.draft.pwi", NoteKindPlain, u"Trip", 0, {}},
      {u"NoDot", NoteKindPlain, u"NoDot", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    // A new object for each case, so no field can pass on a value left by the case before.
    NoteFileInfo info;
    const WideString path = WideString(u"\\My Documents\\Work\\") + c.name;
    ASSERT_TRUE(ParseNoteFileName(info, path.c_str()));
    EXPECT_EQ(info.noteKind, c.kind);
    EXPECT_EQ(Utf8(info.title.View()), Utf8(c.title));
    EXPECT_EQ(info.alarmId, c.id);
    EXPECT_TRUE(SameFields(info.alarmTime, c.alarm)) << Describe(info.alarmTime);
    EXPECT_EQ(Utf8(info.fileName.View()), Utf8(c.name));
    // The folder keeps its trailing backslash, so folder and file name joined give the full path
    // again.
    EXPECT_EQ(Utf8(info.folder.View()), "\\My Documents\\Work\\");
    EXPECT_EQ(Utf8(WideView(info.fullPath)), Utf8(path));
    // Parsing alone leaves the date text empty; it is filled when MakeNoteResult builds a row for
    // an alarm with an id.
    EXPECT_TRUE(info.dateText.Empty());
  }
}

TEST(NoteFileNameParse, PathWithoutFolderAndMissingPath) {
  NoteFileInfo info;
  ASSERT_TRUE(ParseNoteFileName(info, u"Shopping.pwi"));
  EXPECT_TRUE(info.folder.Empty());
  EXPECT_EQ(Utf8(info.fileName.View()), "Shopping.pwi");
  EXPECT_EQ(Utf8(info.title.View()), "Shopping");

  // Both failing calls share this object, so it also shows that a rejected path changes neither
  // the kind nor the alarm time.
  NoteFileInfo untouched;
  EXPECT_FALSE(ParseNoteFileName(untouched, nullptr));
  EXPECT_FALSE(ParseNoteFileName(untouched, u""));
  EXPECT_EQ(untouched.noteKind, 0);
  EXPECT_EQ(untouched.alarmTime.wYear, 4501);  // still the new object's no-date value
}

TEST(NoteFileNameParse, AlarmTitleIsCutAt192UnitsThenAtItsFirstDot) {
  struct Case {
    WideString rest;
    WideString title;
  };
  const WideString long200(200, u'x');
  // In the third case the rest is 190 + 2 + 20 + 4 = 216 units. The first 192 are the 190 x's and
  // ".y", and the dot then cuts the title to 190. In the second case the cut at 192 already drops
  // ".pwi", so no dot is left to find.
  const Case cases[] = {
      {long200 + u".pwi", WideString(192, u'x')},
      {WideString(192, u'x') + u".pwi", WideString(192, u'x')},
      {WideString(190, u'x') + u".y" + WideString(20, u'z') + u".pwi", WideString(190, u'x')},
      {WideString(193, u'x') + u".pwi", WideString(192, u'x')},
  };
  for (const Case& c : cases) {
    // The sizes 204, 196, 216 and 197 all differ, so the number alone tells which case failed.
    SCOPED_TRACE(c.rest.size());
    const WideString path = u"\\My Documents\\202401151830]0000001A]" + c.rest;
    NoteFileInfo info;
    ASSERT_TRUE(ParseNoteFileName(info, path.c_str()));
    EXPECT_EQ(info.title.Length(), c.title.size());
    EXPECT_TRUE(info.title == c.title);
  }
}

TEST(NoteFileNameParse, StampGroupsAndRanges) {
  const auto stamp = ParseAlarmStamp(u"199912312359");
  // Stops the test here, because the next check dereferences the stamp.
  ASSERT_TRUE(stamp);
  EXPECT_TRUE(SameFields(*stamp, [] {
    SYSTEMTIME time = MakeTime(1999, 12, 31, 23, 59);
    time.wDayOfWeek = 5;  // a Friday
    return time;
  }())) << Describe(*stamp);
  // The first year that passes; 2999 below is the last, and the list of bad stamps holds their
  // neighbours 1899 and 3000.
  EXPECT_TRUE(ParseAlarmStamp(u"190001010000"));
  EXPECT_TRUE(ParseAlarmStamp(u"299902310000"));  // day 31 of any month passes
  // Wrong lengths (0, 11 and 13 units), each group just outside its range, and a leading space:
  // all twelve units must be digits.
  for (const char16_t* bad : {u"", u"20240115183", u"2024011518300", u"189912312359", u"300001010000",
                              u"202400011200", u"202401001200", u"202401151960", u" 02401151830"}) {
    SCOPED_TRACE(Utf8(bad));
    EXPECT_FALSE(ParseAlarmStamp(bad));
  }
}

// The alarm of '202401151830]0000001A]Dentist.pwi' (Monday 2024-01-15 18:30) seen
// from several present moments.
TEST_F(NoteNames, AlarmWithIdDateTextFollowsTheDeviceClock) {
  struct Case {
    const char16_t* now;
    const char* text;
  };
  // The six-day limit counts elapsed time and not calendar days: 18:30 and 18:29 on 2024-01-09
  // give different forms. An alarm earlier today still shows its time, while one from yesterday
  // shows nothing.
  const Case cases[] = {
      {u"2024-01-15 09:00", "18:30"},             // today, still ahead
      {u"2024-01-15 23:00", "18:30"},             // today, already past
      {u"2024-01-12 09:00", "Mon 18:30"},         // three days ahead
      {u"2024-01-09 18:30", "Mon 18:30"},         // exactly six days ahead
      {u"2024-01-09 18:29", "2024-01-15 18:30"},  // a minute beyond six days
      {u"2024-01-07 09:00", "2024-01-15 18:30"},  // eight days ahead
      {u"2024-01-16 09:00", ""},                  // yesterday
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.now));
    // The clock must be set first, since the text is worked out while the row is made.
    SetNow(c.now);
    FindResult result;
    ASSERT_TRUE(MakeNoteResult(u"\\My Documents\\202401151830]0000001A]Dentist.pwi", &result));
    EXPECT_EQ(result.kind, ItemKind::AlarmNote);
    EXPECT_EQ(Utf8(result.label), "Alarm Note");
    EXPECT_EQ(Utf8(result.description), "Dentist");
    EXPECT_EQ(Utf8(result.detail), c.text);
    ASSERT_NE(result.Note(), nullptr);
    EXPECT_EQ(Utf8(result.Note()->dateText.View()), c.text);
    EXPECT_EQ(result.Note()->alarmId, 26u);
  }
}

// Without an id, the date is shown without its time, even on the day after the alarm, when an
// alarm with an id has an empty text.
TEST_F(NoteNames, AlarmWithoutIdShowsTheShortDateWhateverTheClock) {
  for (const char16_t* now : {u"2024-01-15 09:00", u"2024-01-12 09:00", u"2024-01-16 09:00"}) {
    SetNow(now);
    for (const char16_t* path : {u"\\My Documents\\202401151830]Dentist.pwi",
                                 u"\\My Documents\\202401151830]00000000]Dentist.pwi"}) {
      SCOPED_TRACE(Utf8(path) + " at " + Utf8(now));
      FindResult result;
      ASSERT_TRUE(MakeNoteResult(path, &result));
      EXPECT_EQ(result.kind, ItemKind::AlarmNoteNoId);
      EXPECT_EQ(Utf8(result.label), "Dated Note");
      EXPECT_EQ(Utf8(result.description), "Dentist");
      EXPECT_EQ(Utf8(result.detail), "2024-01-15");
    }
  }
}

TEST_F(NoteNames, ImpossibleDateGivesEmptyTexts) {
  SetNow(u"2024-01-15 09:00");
  FindResult result;
  // February 31 passes the stamp check, which allows day 31 in any month, so the name still counts
  // as a dated note. The row is made, but no date text comes from it.
  ASSERT_TRUE(MakeNoteResult(u"\\My Documents\\202402311200]Ghost.pwi", &result));
  EXPECT_EQ(result.kind, ItemKind::AlarmNoteNoId);
  EXPECT_EQ(Utf8(result.detail), "");
}

TEST_F(NoteNames, PlainNoteRowOwnsItsParsedName) {
  FindResult result;
  // Filled beforehand to show whether MakeNoteResult writes the detail of a plain note.
  result.detail = u"stale";
  ASSERT_TRUE(MakeNoteResult(u"\\My Documents\\Lists\\Shopping.pwi", &result));
  EXPECT_EQ(result.kind, ItemKind::Note);
  EXPECT_EQ(Utf8(result.label), "Note");
  EXPECT_EQ(Utf8(result.description), "Shopping");
  EXPECT_EQ(Utf8(result.detail), "stale");  // a plain note sets no detail
  EXPECT_EQ(result.date, 0.0);
  EXPECT_EQ(result.RecordId(), 0u);
  const NoteFileInfo* note = result.Note();
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->noteKind, NoteKindPlain);
  EXPECT_EQ(Utf8(note->folder.View()), "\\My Documents\\Lists\\");
  EXPECT_EQ(Utf8(WideView(note->fullPath)), "\\My Documents\\Lists\\Shopping.pwi");
  EXPECT_TRUE(SameFields(note->alarmTime, SYSTEMTIME{}));
}

TEST_F(NoteNames, MissingPathOrResultMakesNoRow) {
  FindResult result;
  EXPECT_FALSE(MakeNoteResult(nullptr, &result));
  EXPECT_FALSE(MakeNoteResult(u"", &result));
  // A null result must be refused even though the path is good.
  EXPECT_FALSE(MakeNoteResult(u"\\My Documents\\Shopping.pwi", nullptr));
  // The same result went through both failed calls and must still own no parsed name.
  EXPECT_EQ(result.Note(), nullptr);
  EXPECT_EQ(result.kind, ItemKind::MessageRow);
}

}  // namespace
