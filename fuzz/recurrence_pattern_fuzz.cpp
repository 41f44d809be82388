// Fuzz target: an appointment's recurrence pattern, as the find tool reads it from
// a record. The bytes are walked by a checking visitor (every field must lie inside
// the pattern, calls come in their documented order), by the series-date reader
// and the first-occurrence arithmetic on its answer, and by the exception scanner
// in detect and in build mode (fields and notes searched, a fixed zone).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "find/dates/minute_time.h"
#include "find/dates/recurrence_walker.h"
#include "find/records/appointment_results.h"
#include "find/records/exception_scanner.h"
#include "find/settings/find_options.h"
#include "fuzz_device.h"
#include "platform/time_zone.h"
#include "tools/blobs/time_zone_blob.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "recurrence_pattern_fuzz: %s\n", what);
  std::abort();
}

// Checks what the walker hands over; its answers follow a script drawn from the
// pattern itself so that the skip and stop paths are taken too.
class CheckingWalker : public RecurrenceWalker {
 public:
  CheckingWalker(const BYTE* pattern, DWORD length, std::uint32_t script)
      : RecurrenceWalker(pattern, length), script_(script) {}

  int OnSeriesDates(DWORD, DWORD, DWORD, DWORD) override {
    if (state_ != State::Start) Fail("series dates out of order");
    state_ = State::Between;
    return VisitContinue;
  }
  int OnExceptionBegin() override {
    if (state_ != State::Between) Fail("exception begins inside another");
    state_ = State::Begun;
    return Answer();
  }
  int OnExceptionTimes(DWORD, DWORD) override {
    if (state_ != State::Begun) Fail("exception times out of order");
    state_ = State::Fields;
    const int answer = Answer();
    if (answer == VisitSkip) state_ = State::Between;  // no OnExceptionEnd follows
    return answer;
  }
  int OnExceptionField(const BYTE* data, DWORD length, DWORD type) override {
    if (state_ != State::Fields) Fail("field outside an exception's fields");
    if (length > 0 && (data < pattern() || data + length > pattern() + this->length() || data + length < data)) {
      Fail("field outside the pattern");
    }
    if (type == 0x0002) Fail("meeting type delivered");
    // Touch every byte so that the address checker sees a read past the buffer.
    for (DWORD i = 0; i < length; ++i) checksum_ += data[i];
    return Answer();
  }
  int OnExceptionEnd() override {
    if (state_ != State::Fields && state_ != State::Begun) Fail("exception end without a beginning");
    state_ = State::Between;
    return Answer() == VisitStop ? VisitStop : VisitContinue;
  }

 private:
  enum class State { Start, Between, Begun, Fields };
  int Answer() {
    const int answer = static_cast<int>(script_ & 3) % 3;
    script_ = script_ >> 2 | script_ << 30;
    return answer;
  }
  std::uint32_t script_;
  State state_ = State::Start;
  unsigned checksum_ = 0;
};

void CheckSeriesDates(const BYTE* data, DWORD size) {
  const std::optional<SeriesDates> series = ReadSeriesDates(data, size);
  if (!series) return;
  SYSTEMTIME first{};
  MinutesToSystemTime(series->startDate, first);
  AddMinutes(first, static_cast<LONG>(series->startOffset));
  MinutesToVariantTime(series->endDate + series->endOffset);
}

void ScanExceptions(const BYTE* data, DWORD size, bool seriesAllDay) {
  // A zone with daylight saving, so that both shift paths run.
  static const std::vector<BYTE> zone = [] {
    TIME_ZONE_INFORMATION info{};
    if (!quorix::TimeZoneFromPosixRule("PST8PDT,M3.2.0,M11.1.0", info)) Fail("zone rule");
    return quorix::blobs::WriteTimeZoneBlob(quorix::blobs::TimeZoneDescriptionFrom(info));
  }();
  RecordSearchContext context;
  ExceptionScanner detector(context, u"e", data, size);
  DetectExceptionMatch(detector);

  ExceptionScanner builder(context, u"e", data, size, zone.data(), static_cast<DWORD>(zone.size()));
  AppointmentLabels labels;
  FindResultList results;
  const bool built = BuildExceptionResults(builder, u"Series", seriesAllDay, 1, labels, results);
  if (!built && !results.empty()) Fail("results left behind by a failed build");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorix::fuzzing::ProcessDevice();
  quorix::fuzzing::SetDeviceZone("CET-1CEST,M3.5.0,M10.5.0/3");
  GlobalFindOptions().searchType = SearchTypeFieldsAndNotes;
  GlobalFindOptions().searchCase = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const DWORD length = static_cast<DWORD>(size);
  std::uint32_t script = 0;
  for (std::size_t i = 0; i < size; ++i) script = script * 31 + data[i];

  CheckingWalker all(data, length, 0);
  all.Walk();
  CheckingWalker scripted(data, length, script);
  scripted.Walk();
  CheckSeriesDates(data, length);
  ScanExceptions(data, length, (script & 1) != 0);
  return 0;
}
