// FillZoneShift: the appointment side from the time-zone data, the device side
// from the device's zone, and the shifts that result.
#include "find/dates/fill_zone_shift.h"

#include <gtest/gtest.h>

#include <vector>

#include "find/dates/calendar.h"
#include "find/dates/minute_time.h"
#include "published_examples.h"
#include "temp_device.h"
#include "time_test_support.h"
#include "tools/blobs/time_zone_blob.h"

namespace {

using quorix::blobs::TimeZoneDescription;
using quorix::blobs::TimeZoneDescriptionFrom;
using quorix::blobs::WriteTimeZoneBlob;
using quorix::testing::MakeTime;
using quorix::testing::SetDeviceZone;

// The sign in these rules is positive west of Greenwich, so CET-1 becomes a bias of -60. Week 5
// means the last one of the month, and /3 ends daylight saving at 3:00 instead of the default
// 2:00.
constexpr const char* European = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* Eastern = "EST5EDT,M3.2.0,M11.1.0";
// Daylight saving starts in October and ends in April, so within a calendar year the end comes
// before the start.
constexpr const char* Sydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";

// Builds the appointment's data through the platform structure and the blob writer, so the tests
// can name a zone by its rule. It uses EXPECT because it returns a value.
std::vector<BYTE> ZoneBlob(const char* rule) {
  TIME_ZONE_INFORMATION zone{};
  EXPECT_TRUE(quorix::TimeZoneFromPosixRule(rule, zone)) << rule;
  return WriteTimeZoneBlob(TimeZoneDescriptionFrom(zone));
}

// The weekday is compared as a bit, not as a day number. The text in which tells the four rules of
// a shift apart when one fails.
void ExpectRule(const ZoneRule& rule, WORD month, WORD week, WORD weekdayBit, WORD hour, WORD minute,
                const char* which) {
  EXPECT_EQ(rule.month, month) << which;
  EXPECT_EQ(rule.week, week) << which;
  EXPECT_EQ(rule.weekdayBit, weekdayBit) << which;
  EXPECT_EQ(rule.hour, hour) << which;
  EXPECT_EQ(rule.minute, minute) << which;
}

// The time is in the appointment's zone. The shift is not const because ShiftAt updates it: the
// southern flags are set there, not by filling.
LONG ShiftOn(ZoneShift& shift, const SYSTEMTIME& at) { return ShiftAt(shift, SystemTimeToMinutes(at)); }

class FillZoneShiftTest : public ::testing::Test {
 protected:
  quorix::testing::TempDevice device_;
};

TEST_F(FillZoneShiftTest, EuropeanAppointmentOnAnEasternDevice) {
  SetDeviceZone(Eastern);
  const std::vector<BYTE> blob = ZoneBlob(European);
  ASSERT_EQ(blob.size(), 48u);
  ZoneShift shift;
  ASSERT_TRUE(FillZoneShift(shift, blob.data(), static_cast<DWORD>(blob.size())));

  EXPECT_TRUE(shift.appointment.hasDaylightSaving);
  EXPECT_EQ(shift.appointment.daylightBias, -60);
  ExpectRule(shift.appointment.standardRule, 10, 5, SundayBit, 3, 0, "appointment standard");
  ExpectRule(shift.appointment.daylightRule, 3, 5, SundayBit, 2, 0, "appointment daylight");
  EXPECT_EQ(shift.appointment.cachedYear, 0);
  EXPECT_TRUE(shift.device.hasDaylightSaving);
  EXPECT_EQ(shift.device.daylightBias, -60);
  ExpectRule(shift.device.standardRule, 11, 1, SundayBit, 2, 0, "device standard");
  ExpectRule(shift.device.daylightRule, 3, 2, SundayBit, 2, 0, "device daylight");
  EXPECT_EQ(shift.device.cachedYear, 0);
  // Appointment bias minus device bias, without daylight saving: -60 - 300 = -360. Added to a time
  // of the appointment it gives the device's time, so 10:00 becomes 4:00.
  EXPECT_EQ(shift.biasDifference, -60 - 300);

  struct Case {
    SYSTEMTIME at;  // in the appointment's zone
    LONG shift;
  };
  // When both zones are in the same state their daylight biases cancel and -360 remains. On 20
  // March only the device has moved its clock, so the shift is -60 - (300 - 60) = -300. Early
  // November gives the same for the same reason.
  const Case cases[] = {
      {MakeTime(2010, 1, 15, 10), -360},
      {MakeTime(2010, 7, 15, 10), -360},
      // Eastern daylight saving has begun, European has not.
      {MakeTime(2010, 3, 20, 10), -300},
      // European daylight saving has ended, Eastern has not.
      {MakeTime(2010, 11, 2, 10), -300},
  };
  for (const Case& c : cases) EXPECT_EQ(ShiftOn(shift, c.at), c.shift) << quorix::testing::Describe(c.at);
  // Checked after the shifts above, since the flags could not have been set before them.
  EXPECT_FALSE(shift.appointment.southern);
  EXPECT_FALSE(shift.device.southern);
}

TEST_F(FillZoneShiftTest, SouthernHemisphereAppointment) {
  SetDeviceZone("UTC0");
  const std::vector<BYTE> blob = ZoneBlob(Sydney);
  ZoneShift shift;
  ASSERT_TRUE(FillZoneShift(shift, blob.data(), static_cast<DWORD>(blob.size())));
  EXPECT_TRUE(shift.appointment.hasDaylightSaving);
  ExpectRule(shift.appointment.standardRule, 4, 1, SundayBit, 3, 0, "appointment standard");
  ExpectRule(shift.appointment.daylightRule, 10, 1, SundayBit, 2, 0, "appointment daylight");
  EXPECT_FALSE(shift.device.hasDaylightSaving) << "UTC has no daylight saving";
  EXPECT_EQ(shift.biasDifference, -600);

  // Daylight saving adds its -60 to the standard difference: -600 - 60 = -660.
  EXPECT_EQ(ShiftOn(shift, MakeTime(2004, 1, 15, 12)), -660);
  EXPECT_TRUE(shift.appointment.southern) << "daylight saving spans the turn of the year";
  EXPECT_EQ(ShiftOn(shift, MakeTime(2004, 7, 15, 12)), -600);
  // December lies at the other end of the year from January but in the same daylight period, so it
  // needs the same shift.
  EXPECT_EQ(ShiftOn(shift, MakeTime(2004, 12, 24, 12)), -660);

  // Filling again starts from scratch: the southern flags are cleared, also when
  // the data is refused.
  ASSERT_TRUE(FillZoneShift(shift, blob.data(), static_cast<DWORD>(blob.size())));
  EXPECT_FALSE(shift.appointment.southern);
  // Called only for its effect: it sets the southern flag again, so that the refused fill below
  // has something to clear.
  ShiftOn(shift, MakeTime(2004, 1, 15, 12));
  ASSERT_TRUE(shift.appointment.southern);
  // One byte short of what is needed. A refused fill still changes the shift, so a caller cannot
  // count on the earlier contents afterwards.
  EXPECT_FALSE(FillZoneShift(shift, blob.data(), 43));
  EXPECT_FALSE(shift.appointment.southern);
  EXPECT_FALSE(shift.device.southern);
}

TEST_F(FillZoneShiftTest, SouthernDeviceWithEuropeanAppointment) {
  SetDeviceZone(Sydney);
  const std::vector<BYTE> blob = ZoneBlob(European);
  ZoneShift shift;
  ASSERT_TRUE(FillZoneShift(shift, blob.data(), static_cast<DWORD>(blob.size())));
  // The device's bias is -600, and subtracting it adds: -60 + 600 = 540.
  EXPECT_EQ(shift.biasDifference, -60 + 600);
  // January: Sydney in daylight saving, Europe not. July: the other way round.
  EXPECT_EQ(ShiftOn(shift, MakeTime(2004, 1, 15, 12)), 540 + 60);
  EXPECT_TRUE(shift.device.southern);
  // In July only the appointment's zone has daylight saving: -120 - (-600) = 480. In January only
  // the device has it, which gives 600.
  EXPECT_EQ(ShiftOn(shift, MakeTime(2004, 7, 15, 12)), 540 - 60);
}

TEST_F(FillZoneShiftTest, ShortOrMissingDataIsRefused) {
  SetDeviceZone(European);
  const std::vector<BYTE> blob = ZoneBlob(European);
  ZoneShift shift;
  // A full length does not make up for a missing pointer.
  EXPECT_FALSE(FillZoneShift(shift, nullptr, 48));
  EXPECT_FALSE(FillZoneShift(shift, blob.data(), 0));
  // Exactly the 44 bytes that are read suffice; the memory behind them is never
  // touched (the sanitizer build checks that).
  const std::vector<BYTE> first43(blob.begin(), blob.begin() + 43);
  // The daylight rule's minute occupies bytes 42 and 43, so 43 bytes cut it in half. The four
  // bytes after it hold only seconds and milliseconds.
  EXPECT_FALSE(FillZoneShift(shift, first43.data(), 43));
  const std::vector<BYTE> first44(blob.begin(), blob.begin() + 44);
  EXPECT_TRUE(FillZoneShift(shift, first44.data(), 44));
  EXPECT_TRUE(shift.appointment.hasDaylightSaving);
  ExpectRule(shift.appointment.daylightRule, 3, 5, SundayBit, 2, 0, "daylight rule from the first 44 bytes");
}

TEST_F(FillZoneShiftTest, DataWithoutTransitionMonthsHasOnlyItsBias) {
  SetDeviceZone("JST-9");
  TimeZoneDescription plain;
  plain.bias = -330;  // UTC+5:30
  // Given on purpose although no month is set: without transitions the daylight bias must be
  // dropped, and 0 is expected below.
  plain.daylightBias = -60;
  plain.standardDate.wDay = 5;  // a rule without a month is no rule
  plain.standardDate.wHour = 2;
  const std::vector<BYTE> blob = WriteTimeZoneBlob(plain);
  ZoneShift shift;
  ASSERT_TRUE(FillZoneShift(shift, blob.data(), static_cast<DWORD>(blob.size())));
  EXPECT_FALSE(shift.appointment.hasDaylightSaving);
  EXPECT_EQ(shift.appointment.daylightBias, 0);
  EXPECT_EQ(shift.appointment.standardRule.week, 0);
  EXPECT_FALSE(shift.device.hasDaylightSaving) << "a device zone without daylight saving is used as it is";
  // -330 - (-540) = 210, and with no daylight saving on either side this is the shift all year
  // round.
  EXPECT_EQ(shift.biasDifference, -330 + 540);
  for (const SYSTEMTIME& at : {MakeTime(2004, 1, 15, 12), MakeTime(2004, 7, 15, 12)}) {
    EXPECT_EQ(ShiftOn(shift, at), 210);
  }
}

TEST_F(FillZoneShiftTest, ReadsThePublishedExampleStructure) {
  SetDeviceZone("UTC0");
  // Taken from published bytes and not from the blob writer, so a mistake shared by writer and
  // reader would not go unnoticed.
  const std::vector<BYTE> blob = recurrence_test::FromHex(recurrence_test::PacificTimeZone);
  ZoneShift shift;
  ASSERT_TRUE(FillZoneShift(shift, blob.data(), static_cast<DWORD>(blob.size())));
  EXPECT_TRUE(shift.appointment.hasDaylightSaving);
  EXPECT_EQ(shift.appointment.daylightBias, -60);
  ExpectRule(shift.appointment.standardRule, 11, 1, SundayBit, 2, 0, "standard");
  ExpectRule(shift.appointment.daylightRule, 3, 2, SundayBit, 2, 0, "daylight");
  EXPECT_EQ(shift.biasDifference, 480);
  EXPECT_EQ(ShiftOn(shift, MakeTime(2009, 1, 10, 9)), 480);
  // June is in daylight saving for the appointment only: 480 - 60 = 420.
  EXPECT_EQ(ShiftOn(shift, MakeTime(2009, 6, 10, 9)), 420);
}

TEST_F(FillZoneShiftTest, ReadsEachRuleFieldFromItsOwnOffset) {
  SetDeviceZone("UTC0");
  TimeZoneDescription zone;
  zone.bias = -120;
  // If this were added to the bias, the difference checked at the end would not be -120.
  zone.standardBias = 999;  // not read
  zone.daylightBias = -30;
  // The year, seconds and milliseconds have striking values, and none of them appears in the rule.
  // The weekday 4 becomes the Thursday bit and the day 3 the week.
  zone.standardDate = {2099, 4, 4, 3, 5, 15, 59, 999};  // Thursday of week 3, 05:15
  zone.daylightDate = {2099, 9, 9, 2, 1, 45, 59, 999};  // a day of week above 6 counts as Sunday
  const std::vector<BYTE> blob = WriteTimeZoneBlob(zone);
  ZoneShift shift;
  ASSERT_TRUE(FillZoneShift(shift, blob.data(), static_cast<DWORD>(blob.size())));
  EXPECT_EQ(shift.appointment.daylightBias, -30);
  ExpectRule(shift.appointment.standardRule, 4, 3, ThursdayBit, 5, 15, "standard");
  ExpectRule(shift.appointment.daylightRule, 9, 2, SundayBit, 1, 45, "daylight");
  EXPECT_EQ(shift.biasDifference, -120);
}

TEST_F(FillZoneShiftTest, UnavailableDeviceZoneIsRefused) {
  // A device setting of the wrong size makes the platform's zone unavailable.
  const BYTE broken[10] = {};
  // Ten bytes are too few for a time zone, and the setting is written directly because
  // SetDeviceZone takes a rule.
  quorix::testing::SetRegistryValue(HKEY_LOCAL_MACHINE, quorix::testing::DeviceSettingsKey, u"TimeZone", REG_BINARY,
                                    broken, sizeof broken);
  TIME_ZONE_INFORMATION check{};
  // Confirms that the platform really rejects the setting; otherwise the refusal below would prove
  // nothing about the device's side.
  ASSERT_EQ(GetTimeZoneInformation(&check), TIME_ZONE_ID_INVALID);
  // The appointment data is complete and valid, which leaves the device's zone as the only reason
  // to refuse.
  const std::vector<BYTE> blob = ZoneBlob(European);
  ZoneShift shift;
  EXPECT_FALSE(FillZoneShift(shift, blob.data(), static_cast<DWORD>(blob.size())));
}

TEST_F(FillZoneShiftTest, ExtremeBiasesWrapInsteadOfOverflowing) {
  SetDeviceZone("EST5");
  TimeZoneDescription zone;
  zone.bias = INT32_MIN;  // minus the device's 300 would overflow
  const std::vector<BYTE> blob = WriteTimeZoneBlob(zone);
  ZoneShift shift;
  ASSERT_TRUE(FillZoneShift(shift, blob.data(), static_cast<DWORD>(blob.size())));
  // Computed unsigned, where wrapping is defined: 0x80000000 - 300 is 0x7FFFFED4, or 2147483348.
  // The same subtraction in signed arithmetic would be undefined behaviour.
  EXPECT_EQ(shift.biasDifference, static_cast<LONG>(0x80000000u - 300u));
}

}  // namespace
