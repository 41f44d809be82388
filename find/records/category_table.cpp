// CategoryTable: category names by number, read from the categories database.
#include "find/records/category_table.h"

#include "find/records/property_ids.h"

namespace {

// One buffer serves every category record; a record needing more cannot be read.
constexpr DWORD CategoryReadBufferSize = 2048;
// Longest category name taken over, in units.
constexpr std::size_t MaxCategoryNameLength = 1023;

}  // namespace

// Closing first means a failed open leaves no names from an earlier database behind. The handle
// and its id are stored together, and only once the open has succeeded.
BOOL CategoryTable::Open() {
  Close();
  CEOID id = 0;
  DatabaseHandle database = OpenDatabaseByName(CategoriesDatabaseName, PropertyId::CategoryName, true, &id);
  if (!database.IsOpen()) return FALSE;
  database_ = std::move(database);
  databaseId_ = id;
  return TRUE;
}

BOOL CategoryTable::Reload() {
  if (!database_.IsOpen()) return FALSE;
  const WORD records = RecordCount(databaseId_);
  if (records == 0) return FALSE;

  // The old names go only after both checks above. From here on a failure leaves just what this
  // pass has read.
  names_.clear();
  DWORD index = 0;
  CeSeekDatabase(database_.get(), CEDB_SEEK_BEGINNING, 0, &index);
  LocalPtr<BYTE> buffer = LocalAllocZeroed(CategoryReadBufferSize);
  if (!buffer) return FALSE;

  // No seek is needed between reads, because the handle was opened with auto-advance and each read
  // moves to the next record.
  for (WORD record = 0; record < records; ++record) {
    CEPROPID ids[] = {PropertyId::CategoryName, PropertyId::CategoryNumber};
    // The read call takes count, pointer and size as in-out values, so they are set afresh for
    // every record.
    WORD count = 2;
    BYTE* data = buffer.get();
    DWORD size = CategoryReadBufferSize;
    if (CeReadRecordProps(database_.get(), 0, &count, ids, &data, &size) == 0) return FALSE;

    int number = -1;
    WideString name;
    const auto* values = reinterpret_cast<const CEPROPVAL*>(data);
    for (WORD i = 0; i < count; ++i) {
      const CEPROPVAL& value = values[i];
      if (IsPropertyNotFound(value)) continue;
      if (value.propid == PropertyId::CategoryName) {
        WideStringView text = WideView(value.val.lpwstr);
        // The text lies in the shared buffer, which the next read overwrites, so it is copied
        // here.
        name.assign(text.substr(0, MaxCategoryNameLength));
      } else if (value.propid == PropertyId::CategoryNumber) {
        number = value.val.iVal;
      }
    }
    // A record lacking its number or name is skipped. When two records share a number, the later
    // one wins.
    if (number != -1 && !name.empty()) names_[number] = std::move(name);
  }
  return TRUE;
}

void CategoryTable::Close() {
  names_.clear();
  database_.Close();
  databaseId_ = 0;
}

WideString CategoryTable::Name(int number) const {
  auto found = names_.find(number);
  return found == names_.end() ? WideString() : found->second;
}

BOOL CategoryTable::JoinNames(const BYTE* bytes, DWORD length, WideString& text) const {
  text.clear();
  if (!bytes) return FALSE;
  int setBits = 0;
  for (DWORD bit = 0; bit < length * 8; ++bit) {
    // Bit 10, for example, is position 2 of byte 1.
    if (((bytes[bit / 8] >> (bit % 8)) & 1) == 0) continue;
    const WideString name = Name(static_cast<int>(bit));
    // The comma goes in only if the name fits behind it: after 1000 units, a name of 22 still does
    // (1000 + 22 + 1 = 1023).
    if (setBits != 0 && text.size() + name.size() + 1 < MaxJoinedLength + 1) text += u',';
    if (text.size() + name.size() < MaxJoinedLength + 1) text += name;
    // A bit without a name counts too, so the result can be 1 while the text is empty.
    ++setBits;
  }
  return setBits != 0 ? TRUE : FALSE;
}
