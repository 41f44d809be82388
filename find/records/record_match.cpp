// The record matcher: walks every property of a record, tests the searched text
// properties as it meets them, and tests categories, notes and (for repeating
// appointments) the changed occurrences only when they are needed.
#include "find/records/record_match.h"

#include <array>
#include <cstddef>

#include "find/records/exception_scanner.h"
#include "find/records/ink_match.h"
#include "find/records/property_ids.h"
#include "find/records/record_digests.h"
#include "find/records/record_store.h"
#include "find/records/text_match.h"
#include "platform/errors.h"
#include "platform/kernel.h"

namespace {

// The rule of each of the 44 searched ids, every one of them a text.
constexpr TextPropertyRule RuleOfTextProperty(CEPROPID id) {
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

// The rules of the texts by property number: a record walk asks for the rule
// of every value it meets, and a look-up costs less than the cases above. Every
// searched number but the subject's and the location's lies in one short range,
// whose table is made at compile time.
constexpr WORD kFirstTableNumber = 0x3A00, kLastTableNumber = 0x40FF;
constexpr std::array<TextPropertyRule, kLastTableNumber - kFirstTableNumber + 1> kTextRules = [] {
  std::array<TextPropertyRule, kLastTableNumber - kFirstTableNumber + 1> filled{};
  for (std::size_t i = 0; i < filled.size(); ++i) {
    filled[i] = RuleOfTextProperty(MakePropertyId(static_cast<WORD>(kFirstTableNumber + i), CEVT_LPWSTR));
  }
  return filled;
}();
static_assert(PropertyId::Email3 >> 16 <= kLastTableNumber && PropertyId::NameSuffix >> 16 >= kFirstTableNumber);

// RuleForTextProperty, for the matcher's walk to have in line.
TextPropertyRule TextRuleOf(CEPROPID id) {
  if (TypeFromPropertyId(id) != CEVT_LPWSTR) return TextPropertyRule::NotSearched;
  const WORD number = static_cast<WORD>(id >> 16);
  if (number >= kFirstTableNumber && number <= kLastTableNumber) return kTextRules[number - kFirstTableNumber];
  return id == PropertyId::Subject || id == PropertyId::Location ? TextPropertyRule::MatchAndGoOn
                                                                 : TextPropertyRule::NotSearched;
}

bool IsBlobWithBytes(const CEPROPVAL& value) { return value.val.blob.dwCount != 0 && value.val.blob.lpb; }

// RoleOfValue, for the matcher's walk to have in line.
ValueRole RoleIn(const CEPROPVAL& value, SearchSwitches switches) {
  if (IsPropertyNotFound(value)) return ValueRole::Ignored;
  switch (TextRuleOf(value.propid)) {
    case TextPropertyRule::MatchAndGoOn:
      return switches.fields ? ValueRole::Text : ValueRole::Ignored;
    case TextPropertyRule::MatchAndStop:
      return switches.fields ? ValueRole::StopText : ValueRole::Ignored;
    case TextPropertyRule::NotSearched:
      break;
  }
  switch (value.propid) {
    case PropertyId::Categories:
      return switches.fields && IsBlobWithBytes(value) && value.val.blob.dwCount % 4 == 0 ? ValueRole::Categories
                                                                                         : ValueRole::Ignored;
    case PropertyId::Notes:
    case PropertyId::SecondNotes:
      return switches.notes && IsBlobWithBytes(value) ? ValueRole::Notes : ValueRole::Ignored;
    case PropertyId::Recurrence:
      return IsBlobWithBytes(value) ? ValueRole::Recurrence : ValueRole::Ignored;
    case PropertyId::Recurring:
      return ValueRole::Recurring;
    default:
      return ValueRole::Ignored;
  }
}

}  // namespace

TextPropertyRule RuleForTextProperty(CEPROPID id) { return TextRuleOf(id); }

ValueRole RoleOfValue(const CEPROPVAL& value, SearchSwitches switches) { return RoleIn(value, switches); }

namespace {

// A blob the walk keeps for the tests after it; it points into the record (or
// the digest) being walked, which outlives the match.
struct HeldBlob {
  const BYTE* bytes = nullptr;
  DWORD length = 0;

  explicit operator bool() const { return bytes != nullptr; }
};

// One record's walk: the values met so far decide the hit's match flags and
// what the tests after the walk look at. The store's record and a digest are
// walked alike.
class RecordWalk {
 public:
  RecordWalk(CEOID recordId, RecordHit& hit) : recordId_(recordId), hit_(hit) { hit_.matchFlags = 0; }

  // A value met on the walk; textFound tells, for a text, whether it contains
  // the search text. False when the value ends the walk (a matching text that
  // stops it).
  bool Meet(ValueRole role, bool textFound, const BYTE* blob, DWORD blobLength, SHORT recurring) {
    switch (role) {
      case ValueRole::Text:
      case ValueRole::StopText:
        if (!textFound) return true;
        hit_.recordId = recordId_;
        hit_.matchFlags = MatchText;
        return role == ValueRole::Text;
      case ValueRole::Categories:
        categories_ = {blob, blobLength};
        return true;
      case ValueRole::Notes:
        notes_ = {blob, blobLength};
        return true;
      case ValueRole::Recurrence:
        recurrence_ = {blob, blobLength};
        return true;
      case ValueRole::Recurring:
        hit_.recurring = recurring;
        return true;
      case ValueRole::Ignored:
        return true;
    }
    return true;
  }

  // The tests that follow the walk. Categories and notes count only when no text
  // matched, and notes only when the categories did not: a hit records the first
  // of text, categories, notes. A matching subject or location still lets the
  // changed occurrences be searched. True when the record matches.
  bool Finish(const RecordSearchContext& context, SearchSwitches switches, const TextSearch& search) {
    const WideStringView searchText = search.text();
    if (context.Cancelled()) return false;
    if (hit_.matchFlags == 0 && switches.fields && categories_) {
      WideString joined;
      if (context.categories && context.categories->JoinNames(categories_.bytes, categories_.length, joined) &&
          search.FoundIn(joined)) {
        Found(MatchCategories);
      }
      if (context.Cancelled()) return false;
    }
    if (hit_.matchFlags == 0 && switches.notes && notes_ && MatchInkText(notes_.bytes, notes_.length, searchText)) {
      Found(MatchNotes);
    }
    if (context.Cancelled()) return false;
    if (hit_.recurring != 0 && recurrence_) {
      ExceptionScanner scanner(context, searchText, recurrence_.bytes, recurrence_.length);
      if (DetectExceptionMatch(scanner)) {
        hit_.recordId = recordId_;
        hit_.matchFlags |= MatchException;
      }
    }
    return hit_.matchFlags != 0;
  }

 private:
  void Found(DWORD flag) {
    hit_.recordId = recordId_;
    hit_.matchFlags = flag;
  }

  CEOID recordId_;
  RecordHit& hit_;
  HeldBlob categories_;
  HeldBlob notes_;
  HeldBlob recurrence_;
};

// MatchRecord, also telling a record that could not be read (which leaves the
// position where it was) from one that does not match, and keeping the digest
// of a match when digests are given. The record is read into record, whose
// buffer a scan hands from one record to the next.
// switches are the find options' as the caller read them, and search the search
// text made ready under their match case: a scan makes both once for all its
// records, as the options cannot change while a search runs.
bool MatchCurrentRecord(const RecordSearchContext& context, HANDLE database, const TextSearch& search,
                        SearchSwitches switches, RecordHit& hit, bool& unreadable, CurrentRecord& record,
                        RecordDigests* digests = nullptr) {
  unreadable = false;
  if (!ReadCurrentRecordInto(database, record)) {  // the walk's blobs point into it
    unreadable = true;
    return false;
  }
  RecordWalk walk(record.id, hit);
  for (const CEPROPVAL& value : record.Values()) {
    if (context.Cancelled()) return false;
    const ValueRole role = RoleIn(value, switches);
    const bool found = IsTextRole(role) && search.FoundInTerminated(value.val.lpwstr);
    if (!walk.Meet(role, found, value.val.blob.lpb, value.val.blob.dwCount, value.val.iVal)) break;
  }
  if (!walk.Finish(context, switches, search)) return false;
  if (digests) hit.digest = digests->Add(record.Values());
  return true;
}

}  // namespace

bool MatchRecord(const RecordSearchContext& context, HANDLE database, WideStringView searchText, RecordHit& hit) {
  bool unreadable = false;
  CurrentRecord record;
  return MatchCurrentRecord(context, database, TextSearch(searchText), CurrentSearchSwitches(), hit, unreadable,
                            record);
}

bool ScanDatabase(const RecordSearchContext& context, HANDLE database, CEOID databaseId, WideStringView searchText,
                  RecordHitList& hits, RecordDigests* digests, DWORD* unreadableCount) {
  if (IsMissingDatabase(database)) return false;
  const WORD records = RecordCount(databaseId);
  if (records == 0) return false;
  if (!ScanDatabaseStretch(context, database, {.first = 0, .count = records}, searchText, CurrentSearchSwitches(),
                           true, hits, digests, unreadableCount)) {
    return false;
  }
  return !hits.empty();
}

bool ScanDatabaseStretch(const RecordSearchContext& context, HANDLE database, RecordStretch stretch,
                         WideStringView searchText, SearchSwitches switches, bool keepForSeeks, RecordHitList& hits,
                         RecordDigests* digests, DWORD* unreadableCount) {
  if (IsMissingDatabase(database) || stretch.count == 0) return !context.Cancelled();
  DWORD index = 0;
  // The first record is found without the ids of all the others; a stretch
  // further on needs them, and a seek past the last record finds none.
  if (CeSeekDatabase(database, CEDB_SEEK_BEGINNING, stretch.first, &index) == 0 && stretch.first != 0) {
    return !context.Cancelled();
  }
  // The database is open with auto-advance: each match reads the next record.
  bool keep = keepForSeeks;  // while the store has room for the hits' records
  CurrentRecord record;      // one buffer for the records in turn
  const TextSearch search(searchText);
  for (DWORD read = 0; read < stretch.count; ++read) {
    if (context.Cancelled()) return false;
    RecordHit hit;
    bool unreadable = false;
    if (MatchCurrentRecord(context, database, search, switches, hit, unreadable, record, digests)) {
      hits.push_back(hit);
      // The find that posts these hits builds its rows from the kept records.
      if (keep) keep = quorix::KeepReadRecordForSeeks(database, hit.recordId);
    }
    // A record that cannot be read is stepped over, so the ones after it are searched.
    if (unreadable) {
      if (unreadableCount && GetLastError() != ERROR_NO_MORE_ITEMS) ++*unreadableCount;
      CeSeekDatabase(database, CEDB_SEEK_CURRENT, 1, &index);
    }
  }
  return true;
}

bool RetestRecord(const RecordSearchContext& context, HANDLE database, CEOID databaseId, CEOID recordId,
                  WideStringView searchText, RecordHit* retested) {
  if (IsMissingDatabase(database) || RecordCount(databaseId) == 0 || !SeekRecord(database, recordId)) return false;
  RecordHit hit;
  if (!MatchRecord(context, database, searchText, hit)) return false;
  if (retested) *retested = hit;
  return true;
}

bool RetestDigest(const RecordSearchContext& context, const RecordDigests& digests, const RecordHit& hit,
                  const DigestSearch& search, RecordHit& retested) {
  RecordHit found;
  RecordWalk walk(hit.recordId, found);
  RecordDigests::Reader reader = digests.Read(hit.digest);
  const std::size_t firstInBlock = search.FirstInBlock(reader);
  if (reader.NarrowTextsOnly() && firstInBlock != DigestSearch::kTestEachText) {
    // The block settles every text of such a digest, and a walk over texts
    // alone learns only whether one of them matches.
    if (firstInBlock != DigestSearch::kNotInBlock) walk.Meet(ValueRole::StopText, true, nullptr, 0, 0);
  } else {
    DigestValue value;
    while (reader.Next(value)) {
      if (context.Cancelled()) return false;
      const bool textFound = IsTextRole(value.role) && search.FoundIn(value.text, firstInBlock);
      if (!walk.Meet(value.role, textFound, value.blob, value.blobLength, value.recurring)) break;
    }
  }
  if (!walk.Finish(context, digests.options().switches, search.Search())) return false;
  found.digest = hit.digest;
  retested = found;
  return true;
}
