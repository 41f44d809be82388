// Completing a recurrence pattern from the few things a person states about a
// series: how often it repeats, from which day, until which day or for how many
// occurrences, at what time of day, and which occurrences were deleted or changed.
// The values the published format derives from these (the first date time, the
// first and last occurrence's days, the occurrence count, the sorted deleted and
// modified date lists) are worked out here, so a written pattern is consistent.
//
//   SeriesRule rule;
//   rule.frequency = SeriesFrequency::Weekly;
//   rule.dayMask = 0x02;  // Mondays
//   rule.from = *MidnightMinutes({2024, 5, 6});
//   rule.count = 10;
//   rule.startOffset = 600; rule.endOffset = 660;
//   std::string error;
//   RecurrenceDescription description;
//   if (!DescribeSeries(rule, {}, {}, description, error)) ... error says why
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/blobs/recurrence_blob.h"

namespace quorix::blobs {

enum class SeriesFrequency { Daily, Weekly, Monthly, MonthlyNth, Yearly, YearlyNth };

// The EndDate the published format gives a series that never ends (4500-12-31 23:59).
inline constexpr DWORD NeverEndingEndDate = 0x5AE980DF;
// The occurrence count written for a series that never ends.
inline constexpr DWORD NeverEndingOccurrenceCount = 10;

struct SeriesRule {
  SeriesFrequency frequency = SeriesFrequency::Daily;
  DWORD interval = 1;    // every n days, weeks, months or years (1 to 999)
  DWORD dayMask = 0;     // weekly and nth series: bit 0 Sunday to bit 6 Saturday
  DWORD dayOfMonth = 0;  // monthly and yearly series: 1 to 31; a shorter month uses its last day
  DWORD week = 0;        // nth series: 1 to 4, or 5 for the last
  DWORD firstDow = 0;    // the day that begins a week, 0 Sunday
  // Midnight (minute value) of the day the series begins on: its first occurrence
  // is the first day from there that the rule gives; yearly series repeat in its month.
  DWORD from = 0;
  std::optional<DWORD> until;  // midnight of the last day an occurrence may fall on
  std::optional<DWORD> count;  // or the number of occurrences; neither: it never ends
  DWORD startOffset = 0;       // minutes from an occurrence's midnight to its start
  DWORD endOffset = 0;         // and to its end
};

// True when the day (a midnight) is one the rule gives, on or after rule.from and
// without regard to the series' end.
bool IsSeriesDay(const SeriesRule& rule, DWORD day);

// The description of the whole pattern. deletedDays are the midnights of deleted
// occurrences; each exception's originalStart is the start its occurrence had
// (its day's midnight plus rule.startOffset) and its start and end are where it
// moved to. Exceptions keep their order. False with a reason in error when the
// rule is incomplete or out of range, the series has no occurrence, or a deleted or
// changed day is not an occurrence of the series or is named twice.
bool DescribeSeries(const SeriesRule& rule, const std::vector<DWORD>& deletedDays,
                    std::vector<ExceptionDescription> exceptions, RecurrenceDescription& description,
                    std::string& error);

}  // namespace quorix::blobs
