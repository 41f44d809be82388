// The blob writers against the published examples, byte for byte, and the
// device's own exception records.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "published_examples.h"
#include "tools/blobs/recurrence_blob.h"
#include "tools/blobs/time_zone_blob.h"

namespace {

using namespace quorix::blobs;
using recurrence_test::FromHex;
using recurrence_test::TextBytes;
using recurrence_test::ToHex;

// The series of the two weekly examples: every Monday, Thursday and Friday from
// 10:00 to 10:30, 12 occurrences from 2007-03-26.
RecurrenceDescription PublishedWeekly() {
  // Dates are minutes since 1601 and times are minutes since midnight. The start, 213655680, is
  // day 148372; the end lies 36000 minutes or 25 days later, on the Friday of the fourth week,
  // where three occurrences a week reach twelve. 600 and 630 are 10:00 and 10:30.
  RecurrenceDescription weekly;
  weekly.recurFrequency = RecurFrequencyWeekly;
  weekly.patternType = PatternTypeWeek;
  // Six days in minutes: the Sunday before the start, 213654240, modulo the 10080 minutes of a
  // week. A change of start date or period has to change this value too.
  weekly.firstDateTime = 8640;
  weekly.period = 1;
  // Bit 0 is Sunday, so 0x32 sets bits 1, 4 and 5: Monday, Thursday and Friday.
  weekly.dayMask = 0x32;
  weekly.endType = EndTypeAfterOccurrences;
  weekly.occurrenceCount = 12;
  weekly.startDate = 213655680;
  weekly.endDate = 213691680;
  weekly.writerVersion2 = 0x3009;
  weekly.startTimeOffset = 600;
  weekly.endTimeOffset = 630;
  return weekly;
}

// Uses EXPECT because the fatal ASSERT forms work only in functions that return void. A refused
// description yields an empty blob, so the caller's comparison fails as well instead of reading an
// empty optional.
std::vector<BYTE> Write(const RecurrenceDescription& description) {
  std::optional<std::vector<BYTE>> blob = WriteRecurrenceBlob(description);
  EXPECT_TRUE(blob.has_value());
  return blob.value_or(std::vector<BYTE>{});
}

std::vector<BYTE> Concatenate(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> all;
  for (const std::vector<BYTE>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(RecurrenceBlob, WeeklyWithoutExceptionsAsPublished) {
  // Compared as hex text, so that a mismatch prints as readable bytes.
  EXPECT_EQ(ToHex(Write(PublishedWeekly())), recurrence_test::WeeklyWithoutExceptions);
}

TEST(RecurrenceBlob, DailyWithDeletedOccurrencesAsPublished) {
  RecurrenceDescription daily;
  daily.recurFrequency = RecurFrequencyDaily;
  daily.patternType = PatternTypeDay;
  // The start date modulo the period: 215776800 leaves 1440 when divided by 4320, the three days
  // of the period in minutes.
  daily.firstDateTime = 1440;
  daily.period = 4320;
  daily.endType = EndTypeAfterDate;
  daily.occurrenceCount = 10;
  // 17280 and 21600 minutes after the start, or four and five periods, so the fifth and sixth
  // occurrences are deleted. The end date is nine periods after the start, the tenth occurrence:
  // deleted ones still count towards the ten.
  daily.deletedDates = {215794080, 215798400};
  daily.startDate = 215776800;
  daily.endDate = 215815680;
  daily.startTimeOffset = 480;
  daily.endTimeOffset = 510;
  EXPECT_EQ(ToHex(Write(daily)), recurrence_test::DailyWithDeletedOccurrences);
}

TEST(RecurrenceBlob, HebrewLunarExceptionAsPublished) {
  // Its one record overrides only fields whose layout the device shares with the
  // published one (reminder delta, busy status, and the changed-body flag without
  // a field).
  RecurrenceDescription yearly;
  yearly.recurFrequency = RecurFrequencyYearly;
  yearly.patternType = PatternTypeMonth;
  yearly.calendarType = 8;
  yearly.firstDateTime = 685440;
  yearly.period = 12;
  yearly.dayOfMonth = 3;
  yearly.endType = EndTypeNever;
  yearly.occurrenceCount = 10;
  // A changed occurrence stands in both lists: its original date is deleted and the date it now
  // has is listed as modified. Here it stays on its day, so the two are equal.
  yearly.deletedDates = {215776800};
  yearly.modifiedDates = {215776800};
  yearly.startDate = 214201440;
  yearly.endDate = 1525252319;
  yearly.startTimeOffset = 480;
  yearly.endTimeOffset = 510;
  ExceptionDescription exception;
  // 480 minutes past midnight of the modified date, the usual 8:00. The original start is the
  // same, so only the overridden fields differ from the series.
  exception.start = 215777280;
  exception.end = 215777310;
  exception.originalStart = 215777280;
  exception.reminderDelta = 60;
  exception.busyStatus = 1;
  exception.otherFlags = 0x0200;
  yearly.exceptions = {exception};
  EXPECT_EQ(ToHex(Write(yearly)), recurrence_test::YearlyHebrewLunarWithException);
}

TEST(RecurrenceBlob, WeeklyExceptionDiffersOnlyInItsRecordTexts) {
  RecurrenceDescription weekly = PublishedWeekly();
  // 30240 minutes or 21 days after the start, the Monday of the fourth week.
  weekly.deletedDates = {0x0CBC96A0};
  weekly.modifiedDates = {0x0CBC96A0};
  ExceptionDescription exception;
  // 660 minutes into that day, 11:00; the end is 11:30 and the original start 10:00, so this
  // occurrence was moved by an hour.
  exception.start = 0x0CBC9934;
  exception.end = 0x0CBC9952;
  exception.originalStart = 0x0CBC98F8;
  exception.subject = u"Simple Recurrence with exceptions";
  exception.location = u"34/4141";
  weekly.exceptions = {exception};

  // The published record holds its texts as 8-bit characters; the device's holds
  // them as UTF-16 after the same two lengths. Everything else is the same.
  std::vector<BYTE> published = FromHex(recurrence_test::WeeklyWithExceptions);
  const std::string subject = "Simple Recurrence with exceptions";
  const std::string location = "34/4141";
  // The record begins at 80, which is 76 as summed in the next test plus four bytes for the weekly
  // day mask. Twelve bytes of times, two of flags and four of lengths follow.
  const std::size_t subjectAt = 98;  // after the record's times, flags and the subject's two lengths
  // Checks both offsets against the known texts before splicing, so a wrong offset fails here and
  // not as a confusing difference in the result.
  ASSERT_EQ(std::string(published.begin() + subjectAt, published.begin() + subjectAt + subject.size()), subject);
  // Skips the 33 characters of the subject and the location's two 16-bit lengths, which gives 135.
  const std::size_t locationAt = subjectAt + subject.size() + 4;
  ASSERT_EQ(std::string(published.begin() + locationAt, published.begin() + locationAt + location.size()), location);
  const auto begin = published.begin();
  // Cuts the published bytes around the two texts and puts the UTF-16 forms in their place. The
  // lengths are kept as they are because they count characters, not bytes: 33 stays right although
  // the subject now takes 66 bytes.
  const std::vector<BYTE> expected = Concatenate({
      std::vector<BYTE>(begin, begin + subjectAt),
      TextBytes(exception.subject.value()),
      std::vector<BYTE>(begin + subjectAt + subject.size(), begin + locationAt),
      TextBytes(exception.location.value()),
      std::vector<BYTE>(begin + locationAt + location.size(), published.end()),
  });
  EXPECT_EQ(ToHex(Write(weekly)), ToHex(expected));
}

TEST(RecurrenceBlob, DeviceRecordFieldsInTheirOrder) {
  RecurrenceDescription daily;
  daily.writerVersion2 = 0x3008;  // no change highlight in the extended part
  daily.deletedDates = {1440};
  daily.modifiedDates = {1440};
  ExceptionDescription exception;
  // The bytes differ from one another, so the expected 04 03 02 01 shows the low byte going first.
  exception.start = 0x01020304;
  exception.end = 0x01020305;
  exception.originalStart = 0x01020306;
  // The second character is outside ASCII and must come out as one 16-bit unit, E9 00, with a
  // character count of 2.
  exception.subject = u"S\u00e9";
  exception.meetingType = 0xA1A2A3A4;
  exception.reminderDelta = -5;
  exception.reminderSet = 1;
  exception.location = u"L";
  exception.busyStatus = 3;
  exception.allDay = 1;
  exception.notes = std::vector<BYTE>{'n', 'o', 't', 'e'};
  // The attachment flag has no field of its own. It completes the nine low bits, 0x01FF, while the
  // record goes straight from busy status to all-day.
  exception.otherFlags = OverrideAttachment;
  daily.exceptions = {exception};
  const std::vector<BYTE> blob = Write(daily);

  // Each text has two lengths in front, the character count plus one and then the count itself: 3
  // and 2 for the subject, 2 and 1 for the location. The notes have a single 32-bit byte count.
  // The reminder delta of -5 is stored in two's complement.
  const std::vector<BYTE> record = {
      0x04, 0x03, 0x02, 0x01, 0x05, 0x03, 0x02, 0x01, 0x06, 0x03, 0x02, 0x01,  // start, end, original start
      0xFF, 0x01,                                                              // every flag but 0x0200 and up
      0x03, 0x00, 0x02, 0x00, 'S', 0x00, 0xE9, 0x00,                           // subject
      0xA4, 0xA3, 0xA2, 0xA1,                                                  // meeting type
      0xFB, 0xFF, 0xFF, 0xFF,                                                  // reminder delta
      0x01, 0x00, 0x00, 0x00,                                                  // reminder set
      0x02, 0x00, 0x01, 0x00, 'L', 0x00,                                       // location
      0x03, 0x00, 0x00, 0x00,                                                  // busy status
      0x01, 0x00, 0x00, 0x00,                                                  // all-day
      0x04, 0x00, 0x00, 0x00, 'n', 'o', 't', 'e',                              // notes
  };
  // The texts are repeated here with one length each, the plain character count, unlike the pair
  // in the record above.
  const std::vector<BYTE> tail = {
      0x00, 0x00, 0x00, 0x00,                                                  // reserved block 1
      0x00, 0x00, 0x00, 0x00,                                                  // reserved block EE1
      0x04, 0x03, 0x02, 0x01, 0x05, 0x03, 0x02, 0x01, 0x06, 0x03, 0x02, 0x01,  // times again
      0x02, 0x00, 'S', 0x00, 0xE9, 0x00,                                       // wide subject
      0x01, 0x00, 'L', 0x00,                                                   // wide location
      0x00, 0x00, 0x00, 0x00,                                                  // reserved block EE2
      0x00, 0x00, 0x00, 0x00,                                                  // reserved block 2
  };
  // The sum is 76: fixed head, end type to first weekday, then count and date of the deleted and
  // of the modified list, start and end date, versions and time offsets, and the exception count.
  // A daily pattern adds no bytes of its own.
  const std::size_t recordAt = 22 + 12 + 4 + 4 + 4 + 4 + 8 + 16 + 2;
  // 76 + 56 + 38 = 170. The exact size keeps the ranges below inside the blob and shows that
  // nothing lies between record and tail.
  ASSERT_EQ(blob.size(), recordAt + record.size() + tail.size());
  EXPECT_EQ(std::vector<BYTE>(blob.begin() + recordAt, blob.begin() + recordAt + record.size()), record);
  EXPECT_EQ(std::vector<BYTE>(blob.end() - tail.size(), blob.end()), tail);
}

TEST(RecurrenceBlob, RefusesWhatItCannotWrite) {
  RecurrenceDescription unknownType;
  unknownType.patternType = 5;
  RecurrenceDescription tooManyExceptions;
  // One more than a 16-bit exception count can hold.
  tooManyExceptions.exceptions.resize(0x10000);
  RecurrenceDescription longSubject;
  longSubject.exceptions.resize(1);
  // The first length is the character count plus one, here 0x10000, which no longer fits 16 bits.
  longSubject.exceptions[0].subject = WideString(0xFFFF, u'x');
  RecurrenceDescription flagWithField;
  flagWithField.exceptions.resize(1);
  // A flag that promises a field may not be set by hand without that field, or a reader would take
  // the following bytes for notes.
  flagWithField.exceptions[0].otherFlags = OverrideNotes;
  // Pointers, because a list of values would copy each description, one of them with 65536
  // exceptions.
  for (const RecurrenceDescription* description : {&unknownType, &tooManyExceptions, &longSubject, &flagWithField}) {
    EXPECT_FALSE(WriteRecurrenceBlob(*description).has_value());
  }
  RecurrenceDescription longestSubject;
  longestSubject.exceptions.resize(1);
  // One character shorter, so count plus one is 0xFFFF and just fits. It also shows that an
  // exception without list dates is not itself a reason for refusal.
  longestSubject.exceptions[0].subject = WideString(0xFFFE, u'x');
  EXPECT_TRUE(WriteRecurrenceBlob(longestSubject).has_value());
}

TEST(TimeZoneBlob, PublishedExample) {
  TimeZoneDescription pacific;
  pacific.bias = 480;
  pacific.daylightBias = -60;
  // Fields run year, month, weekday, day, hour. With year 0 the day is a week number: the first
  // Sunday of November at 2:00, and below the second Sunday of March.
  pacific.standardDate = {0, 11, 0, 1, 2, 0, 0, 0};
  pacific.daylightDate = {0, 3, 0, 2, 2, 0, 0, 0};
  EXPECT_EQ(ToHex(WriteTimeZoneBlob(pacific)), recurrence_test::PacificTimeZone);

  TIME_ZONE_INFORMATION zone{};
  // The same zone by way of the platform's structure. The rule gives no times, and 2:00 is then
  // the default.
  ASSERT_TRUE(quorix::TimeZoneFromPosixRule("PST8PDT,M3.2.0,M11.1.0", zone));
  EXPECT_EQ(ToHex(WriteTimeZoneBlob(TimeZoneDescriptionFrom(zone))), recurrence_test::PacificTimeZone);
}

TEST(TimeZoneBlob, EveryFieldInPlace) {
  TimeZoneDescription zone;
  // The negative value checks the two's complement form: -0x01020304 is 0xFEFDFCFC, written as FC
  // FC FD FE.
  zone.bias = -0x01020304;
  zone.standardBias = 0x11121314;
  zone.daylightBias = 0x21222324;
  zone.standardYear = 0x3132;
  zone.standardDate = {0x4142, 0x4344, 0x4546, 0x4748, 0x494A, 0x4B4C, 0x4D4E, 0x4F50};
  zone.daylightYear = 0x5152;
  zone.daylightDate = {0x6162, 0x6364, 0x6566, 0x6768, 0x696A, 0x6B6C, 0x6D6E, 0x6F70};
  const std::vector<BYTE> blob = WriteTimeZoneBlob(zone);
  // Three 32-bit biases, then for standard and daylight time a 16-bit year and eight 16-bit date
  // fields: 12 + 18 + 18 = 48 bytes. Every date field has its own value, so two swapped fields
  // would show.
  const std::vector<BYTE> expected = FromHex(
      "FCFCFDFE" "14131211" "24232221" "3231"
      "42414443464548474A494C4B4E4D504F" "5251" "62616463666568676A696C6B6E6D706F");
  EXPECT_EQ(blob, expected);
  EXPECT_EQ(blob.size(), TimeZoneBlobSize);
}

}  // namespace
