// Patterns cut short, mutated or made of garbage: Walk, ReadSeriesDates and
// FillZoneShift must never read outside the bytes they are given (each blob lives
// in a heap block of exactly its size, so the sanitizer build catches any stray
// read), and a cut pattern yields a prefix of the whole pattern's calls.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "find/dates/fill_zone_shift.h"
#include "find/dates/recurrence_walker.h"
#include "recording_walker.h"
#include "temp_device.h"
#include "time_test_support.h"
#include "tools/blobs/recurrence_blob.h"

namespace {

using namespace quorix::blobs;
using recurrence_test::RecordingWalker;
using Calls = std::vector<std::string>;

// Bytes in a heap block of exactly their size.
class ExactBlock {
 public:
  ExactBlock(const std::vector<BYTE>& bytes, std::size_t length)
      : block_(new BYTE[length]), length_(static_cast<DWORD>(length)) {
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), block_.get());
  }
  const BYTE* data() const { return block_.get(); }
  DWORD length() const { return length_; }

 private:
  std::unique_ptr<BYTE[]> block_;
  DWORD length_;
};

struct WalkResult {
  int answer;
  Calls calls;
};

WalkResult WalkExactly(const std::vector<BYTE>& bytes, std::size_t length) {
  const ExactBlock block(bytes, length);
  RecordingWalker walker(block.data(), block.length());
  const int answer = walker.Walk();
  // ReadSeriesDates finds exactly what Walk handed to OnSeriesDates.
  const std::optional<SeriesDates> dates = ReadSeriesDates(block.data(), block.length());
  const bool seriesCalled = !walker.calls().empty() && walker.calls()[0].rfind("series", 0) == 0;
  EXPECT_EQ(dates.has_value(), seriesCalled) << "length " << length;
  if (dates && seriesCalled) {
    EXPECT_EQ(walker.calls()[0], "series " + std::to_string(dates->startDate) + " " +
                                     std::to_string(dates->startOffset) + " " + std::to_string(dates->endDate) + " " +
                                     std::to_string(dates->endOffset));
  }
  return {answer, walker.calls()};
}

std::vector<RecurrenceDescription> RichDescriptions() {
  std::vector<RecurrenceDescription> descriptions;
  for (const WORD type : {PatternTypeDay, PatternTypeWeek, PatternTypeMonth, PatternTypeMonthNth}) {
    RecurrenceDescription description;
    description.patternType = type;
    description.startDate = 213655680;
    description.endDate = 213691680;
    description.startTimeOffset = 600;
    description.endTimeOffset = 630;
    for (DWORD i = 1; i <= 3; ++i) {
      description.deletedDates.push_back(description.startDate + i * 1440);
      description.modifiedDates.push_back(description.startDate + i * 1440);
      ExceptionDescription exception;
      exception.start = description.startDate + i * 1440 + 60 * i;
      exception.end = exception.start + 30;
      exception.originalStart = description.startDate + i * 1440;
      exception.subject = WideString(i * 3, u'a');
      if (i != 2) exception.meetingType = i;
      exception.reminderDelta = 15;
      exception.location = u"Room";
      exception.allDay = i % 2;
      if (i != 1) exception.notes = std::vector<BYTE>(i * 40, static_cast<BYTE>(i));
      exception.otherFlags = i == 3 ? OverrideAttachment : 0;
      description.exceptions.push_back(exception);
    }
    descriptions.push_back(description);
  }
  return descriptions;
}

TEST(WalkRobustness, EveryCutIsAPrefixOfTheWholeWalk) {
  for (const RecurrenceDescription& description : RichDescriptions()) {
    const std::optional<std::vector<BYTE>> blob = WriteRecurrenceBlob(description);
    ASSERT_TRUE(blob.has_value());
    const WalkResult whole = WalkExactly(*blob, blob->size());
    ASSERT_EQ(whole.answer, WalkCompleted);
    ASSERT_EQ(whole.calls.size(), 1 + 3 * 3 + 4 + 5 + 5) << "series; begin, times and end per record; the fields";

    // The walk stops reading where the records end: every shorter cut is
    // malformed, every longer one walks the same.
    std::optional<std::size_t> needed;
    for (std::size_t length = 0; length <= blob->size(); ++length) {
      const WalkResult cut = WalkExactly(*blob, length);
      ASSERT_LE(cut.calls.size(), whole.calls.size()) << "length " << length;
      EXPECT_TRUE(std::equal(cut.calls.begin(), cut.calls.end(), whole.calls.begin())) << "length " << length;
      if (length == 0) {
        EXPECT_EQ(cut.answer, WalkNoPattern);
      } else if (!needed && cut.answer == WalkCompleted) {
        needed = length;
      }
      if (needed) {
        EXPECT_EQ(cut.answer, WalkCompleted) << "length " << length;
        EXPECT_EQ(cut.calls, whole.calls) << "length " << length;
      } else if (length != 0) {
        EXPECT_EQ(cut.answer, WalkMalformed) << "length " << length;
      }
    }
    ASSERT_TRUE(needed.has_value());
    // What follows the records: the reserved blocks and one extended part per
    // record (change highlight, reserved size, times, wide subject and location).
    std::size_t tail = 4 + 4;
    for (const ExceptionDescription& exception : description.exceptions) {
      tail += 8 + 4 + 12 + 2 + 2 * exception.subject->size() + 2 + 2 * exception.location->size() + 4;
    }
    EXPECT_EQ(*needed, blob->size() - tail);
  }
}

TEST(WalkRobustness, MutatedPatternsStayInside) {
  std::mt19937 random(20040301);  // fixed: every run checks the same blobs
  for (const RecurrenceDescription& description : RichDescriptions()) {
    const std::optional<std::vector<BYTE>> blob = WriteRecurrenceBlob(description);
    ASSERT_TRUE(blob.has_value());
    for (int round = 0; round < 3000; ++round) {
      std::vector<BYTE> mutated = *blob;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        const std::size_t at = random() % mutated.size();
        // Favour the values that make counts huge or zero.
        const BYTE values[] = {0x00, 0xFF, 0x7F, 0x80, 0x40, static_cast<BYTE>(random())};
        mutated[at] = values[random() % std::size(values)];
      }
      const std::size_t length = random() % 4 == 0 ? random() % (mutated.size() + 1) : mutated.size();
      const WalkResult result = WalkExactly(mutated, length);
      EXPECT_TRUE(result.answer == WalkCompleted || result.answer == WalkNoPattern || result.answer == WalkMalformed);
    }
  }
}

TEST(WalkRobustness, GarbageStaysInside) {
  std::mt19937 random(1601);
  for (int round = 0; round < 20000; ++round) {
    std::vector<BYTE> garbage(random() % 160);
    for (BYTE& byte : garbage) byte = static_cast<BYTE>(random());
    // Most rounds get an interpreted pattern type and small counts, so that the
    // walk gets past the series and into the records.
    if (garbage.size() >= 10 && round % 4 != 0) {
      garbage[6] = static_cast<BYTE>(random() % 4);
      garbage[7] = garbage[8] = garbage[9] = 0;
      const std::size_t specific = garbage[6] == 0 ? 0 : garbage[6] == 3 ? 8 : 4;
      const std::size_t deleted = 34 + specific;
      if (garbage.size() >= deleted + 4) {
        garbage[deleted] = static_cast<BYTE>(random() % 3);
        garbage[deleted + 1] = garbage[deleted + 2] = garbage[deleted + 3] = 0;
      }
    }
    const WalkResult result = WalkExactly(garbage, garbage.size());
    EXPECT_TRUE(result.answer == WalkCompleted || result.answer == WalkNoPattern || result.answer == WalkMalformed);
  }
}

TEST(FillZoneShiftRobustness, GarbageZoneDataStaysInside) {
  quorix::testing::TempDevice device;
  quorix::testing::SetDeviceZone("CET-1CEST,M3.5.0,M10.5.0/3");
  std::mt19937 random(1899);
  for (int round = 0; round < 4000; ++round) {
    std::vector<BYTE> garbage(random() % 60);
    for (BYTE& byte : garbage) byte = static_cast<BYTE>(random());
    // Half the rounds get transition rules that name real days, so that the
    // shifts below apply the garbage biases.
    if (round % 2 == 0 && garbage.size() >= TimeZoneDataReadLength) {
      for (const std::size_t date : {std::size_t{14}, std::size_t{32}}) {
        const WORD fields[] = {static_cast<WORD>(1 + random() % 12), static_cast<WORD>(random() % 7),
                               static_cast<WORD>(1 + random() % 5), static_cast<WORD>(random() % 24),
                               static_cast<WORD>(random() % 60)};
        for (std::size_t i = 0; i < std::size(fields); ++i) {
          garbage[date + 2 + 2 * i] = static_cast<BYTE>(fields[i] & 0xFF);
          garbage[date + 3 + 2 * i] = static_cast<BYTE>(fields[i] >> 8);
        }
      }
    }
    const ExactBlock block(garbage, garbage.size());
    ZoneShift shift;
    const bool filled = FillZoneShift(shift, block.data(), block.length());
    EXPECT_EQ(filled, garbage.size() >= TimeZoneDataReadLength);
    // The shift is what the first occurrence and the exception results apply to
    // a minute value: extreme biases must wrap, never overflow.
    if (filled) ShiftAt(shift, 213655680 + static_cast<DWORD>(random() % 2000000));
  }
}

}  // namespace
