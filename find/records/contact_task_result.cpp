// BuildContactOrTaskResult: description, detail line and date of a contact or task
// hit, taken from its record in stored order.
#include "find/records/contact_task_result.h"

#include "find/dates/calendar.h"
#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "find/records/row_dates.h"
#include "platform/file_time.h"

namespace {

// The properties that can be a contact's detail line (telephones, e-mail 1 and two
// further contact texts); the radio telephone and home fax are searched, never shown.
bool IsContactDetail(CEPROPID id) {
  using namespace PropertyId;
  switch (id) {
    case BusinessTelephone:
    case HomeTelephone:
    case MobileTelephone:
    case CarTelephone:
    case BusinessFax:
    case SecondHomeTelephone:
    case ContactDetail4007:
    case ContactDetail4009:
    case Email1:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool BuildContactOrTaskResult(const RecordSearchContext& context, HANDLE database, CEOID databaseId, CEOID recordId,
                              FindResult& result) {
  if (IsMissingDatabase(database) || RecordCount(databaseId) == 0 || !SeekRecord(database, recordId)) return false;
  // Every row of a find reads one record, and what the row keeps of it is
  // copied out: the thread reads them all into one buffer.
  thread_local CurrentRecord record;
  if (!ReadCurrentRecordInto(database, record)) return false;

  bool descriptionFound = false;
  bool detailFound = false;
  bool dateFound = false;
  for (const CEPROPVAL& value : record.Values()) {
    if (context.Cancelled()) return false;
    if (IsPropertyNotFound(value)) continue;
    if (value.propid == PropertyId::Subject) {
      result.description = WideView(value.val.lpwstr);
      descriptionFound = true;
    } else if (value.propid == PropertyId::FileAs) {
      result.description = WideView(value.val.lpwstr);
      result.date = NoDateVariantTime;
      descriptionFound = true;
      dateFound = true;
    } else if (IsContactDetail(value.propid)) {
      result.detail = WideView(value.val.lpwstr);
      detailFound = true;
    } else if (value.propid == PropertyId::TaskStartDate) {
      // The start date is shown as stored, without a time-zone shift.
      SYSTEMTIME start{};
      DATE date = 0;
      if (FileTimeToSystemTime(&value.val.filetime, &start) && SystemTimeToVariantTime(&start, &date))
        result.date = date;
      dateFound = true;
    } else if (value.propid == PropertyId::TaskDueDate) {
      // A due date outside the shown years leaves the detail as it was but counts.
      SYSTEMTIME due{};
      if (FileTimeToSystemTime(&value.val.filetime, &due) && IsPlausibleYear(due)) SetShortDate(result.detail, due);
      detailFound = true;
    }
    if (descriptionFound && detailFound && dateFound) break;
  }
  return descriptionFound;
}
