// The record matcher: walks every property of a record, tests the searched text
// properties as it meets them, and tests categories, notes and (for repeating
// appointments) the changed occurrences only when they are needed.
#include "find/records/record_match.h"

#include "find/records/exception_scanner.h"
#include "find/records/ink_match.h"
#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "find/records/text_match.h"

namespace {

// A blob the walk keeps for a test after the record buffer is gone.
struct HeldBlob {
  LocalPtr<BYTE> bytes;
  DWORD length = 0;

  explicit operator bool() const { return bytes != nullptr; }
  void Hold(const CEBLOB& blob) {
    bytes = LocalCopy(blob.lpb, blob.dwCount);
    length = bytes ? blob.dwCount : 0;
  }
  void Drop() {
    bytes.reset();
    length = 0;
  }
};

struct HeldBlobs {
  HeldBlob categories;
  HeldBlob notes;
  HeldBlob recurrence;
};

bool IsBlobWithBytes(const CEPROPVAL& value) { return value.val.blob.dwCount != 0 && value.val.blob.lpb; }

// The exception search of repeating appointments, in detecting mode: whether a
// changed occurrence kept in the recurrence blob contains the search text.
bool DetectExceptionMatch(const RecordSearchContext& context, const HeldBlob& recurrence,
                          WideStringView searchText) {
  ExceptionScanner scanner(context, searchText, recurrence.bytes.get(), recurrence.length);
  return ::DetectExceptionMatch(scanner);
}

// Walks the values of one record. Returns false when stopped.
bool WalkValues(const RecordSearchContext& context, const CurrentRecord& record, SearchSwitches switches,
                WideStringView searchText, RecordHit& hit, HeldBlobs& held) {
  for (const CEPROPVAL& value : record.Values()) {
    if (context.Cancelled()) return false;
    if (IsPropertyNotFound(value)) continue;
    switch (RuleForTextProperty(value.propid)) {
      case TextPropertyRule::MatchAndGoOn:
        if (switches.fields && TextContains(WideView(value.val.lpwstr), searchText)) {
          hit.recordId = record.id;
          hit.matchFlags = MatchText;
        }
        continue;
      case TextPropertyRule::MatchAndStop:
        if (switches.fields && TextContains(WideView(value.val.lpwstr), searchText)) {
          hit.recordId = record.id;
          hit.matchFlags = MatchText;
          return true;
        }
        continue;
      case TextPropertyRule::NotSearched:
        break;
    }
    switch (value.propid) {
      case PropertyId::Categories:
        if (switches.fields && IsBlobWithBytes(value) && value.val.blob.dwCount % 4 == 0) {
          held.categories.Hold(value.val.blob);
        }
        break;
      case PropertyId::Notes:
      case PropertyId::SecondNotes:
        if (switches.notes && IsBlobWithBytes(value)) held.notes.Hold(value.val.blob);
        break;
      case PropertyId::Recurrence:
        if (IsBlobWithBytes(value)) held.recurrence.Hold(value.val.blob);
        break;
      case PropertyId::Recurring:
        hit.recurring = value.val.iVal;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

TextPropertyRule RuleForTextProperty(CEPROPID id) {
  using namespace PropertyId;
  switch (id) {
    case Subject:
    case Location:
      return TextPropertyRule::MatchAndGoOn;
    case NameSuffix:
    case FirstName:
    case BusinessTelephone:
    case HomeTelephone:
    case LastName:
    case Company:
    case JobTitle:
    case Department:
    case OfficeLocation:
    case MobileTelephone:
    case RadioTelephone:
    case CarTelephone:
    case BusinessFax:
    case HomeFax:
    case SecondHomeTelephone:
    case ContactText4002:
    case ContactText4004:
    case ContactText4006:
    case ContactDetail4007:
    case ContactText4008:
    case ContactDetail4009:
    case ContactText400A:
    case FileAs:
    case ContactText4023:
    case Email1:
    case Email2:
    case Email3:
      return TextPropertyRule::MatchAndStop;
    default:
      break;
  }
  // The three postal addresses: five consecutive property numbers each.
  if (id >= PostalAddressFirst && id <= PostalAddressLast && TypeFromPropertyId(id) == CEVT_LPWSTR) {
    return TextPropertyRule::MatchAndStop;
  }
  return TextPropertyRule::NotSearched;
}

namespace {

// MatchRecord, also telling a record that could not be read (which leaves the
// position where it was) from one that does not match.
bool MatchCurrentRecord(const RecordSearchContext& context, HANDLE database, WideStringView searchText,
                        RecordHit& hit, bool& unreadable) {
  unreadable = false;
  const SearchSwitches switches = CurrentSearchSwitches();
  HeldBlobs held;  // freed on every path out of here
  CEOID recordId = 0;
  {
    CurrentRecord record = ReadCurrentRecord(database);
    if (!record) {
      unreadable = true;
      return false;
    }
    recordId = record.id;
    hit.matchFlags = 0;
    if (!WalkValues(context, record, switches, searchText, hit, held)) return false;
  }  // the record buffer goes here; the held copies stay for the tests below
  if (context.Cancelled()) return false;

  // Categories and notes count only when no text property matched, and notes only
  // when the categories did not: a hit records the first of text, categories, notes.
  if (hit.matchFlags == 0 && switches.fields && held.categories) {
    WideString joined;
    if (context.categories &&
        context.categories->JoinNames(held.categories.bytes.get(), held.categories.length, joined) &&
        TextContains(joined, searchText)) {
      hit.recordId = recordId;
      hit.matchFlags = MatchCategories;
    }
    held.categories.Drop();
    if (context.Cancelled()) return false;
  }
  if (hit.matchFlags == 0 && switches.notes && held.notes &&
      MatchInkText(held.notes.bytes.get(), held.notes.length, searchText)) {
    hit.recordId = recordId;
    hit.matchFlags = MatchNotes;
  }
  held.categories.Drop();
  held.notes.Drop();
  if (context.Cancelled()) return false;

  // A matching subject or location still lets the changed occurrences be searched.
  if (hit.recurring != 0 && held.recurrence && DetectExceptionMatch(context, held.recurrence, searchText)) {
    hit.recordId = recordId;
    hit.matchFlags |= MatchException;
  }
  return hit.matchFlags != 0;
}

}  // namespace

bool MatchRecord(const RecordSearchContext& context, HANDLE database, WideStringView searchText, RecordHit& hit) {
  bool unreadable = false;
  return MatchCurrentRecord(context, database, searchText, hit, unreadable);
}

bool ScanDatabase(const RecordSearchContext& context, HANDLE database, CEOID databaseId, WideStringView searchText,
                  RecordHitList& hits) {
  if (IsMissingDatabase(database)) return false;
  const WORD records = RecordCount(databaseId);
  if (records == 0) return false;
  DWORD index = 0;
  CeSeekDatabase(database, CEDB_SEEK_BEGINNING, 0, &index);
  // The database is open with auto-advance: each match reads the next record.
  for (WORD record = 0; record < records; ++record) {
    if (context.Cancelled()) return false;
    RecordHit hit;
    bool unreadable = false;
    if (MatchCurrentRecord(context, database, searchText, hit, unreadable)) hits.push_back(hit);
    // A record that cannot be read is stepped over, so the ones after it are searched.
    if (unreadable) CeSeekDatabase(database, CEDB_SEEK_CURRENT, 1, &index);
  }
  return !hits.empty();
}

bool RetestRecord(const RecordSearchContext& context, HANDLE database, CEOID databaseId, CEOID recordId,
                  WideStringView searchText, RecordHit* retested) {
  if (IsMissingDatabase(database) || RecordCount(databaseId) == 0 || !SeekRecord(database, recordId)) return false;
  RecordHit hit;
  if (!MatchRecord(context, database, searchText, hit)) return false;
  if (retested) *retested = hit;
  return true;
}
