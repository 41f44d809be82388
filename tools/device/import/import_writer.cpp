// Writing imported items into the object store, one file per transaction.
#include "import_writer.h"

#include <algorithm>

#include "device_json.h"
#include "find/records/property_ids.h"
#include "platform/case_map.h"
#include "platform/object_store.h"
#include "property_json.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

// The items of one parsed file become records inside one batch, with an in-memory index per kind
// telling an update from an addition. WriteFile turns each item into properties, finds its earlier
// record by uid and writes it; RemoveStale then deletes appointments the file no longer gives. The
// indexes must match the store even after a failure, so SetKey and EraseKey log what they change
// and WriteFile undoes the log. RemoveItems uses a batch and an undo list of its own.
WideString Folded(WideStringView name) {
  WideString folded(name);
  for (char16_t& unit : folded) unit = CharUpperUnit(unit);
  return folded;
}

// The keys of a calendar object's items are its own key and, for occurrences
// stored one by one, the key followed by '#' and the occurrence; in a sorted
// container the latter are one run that starts at the lower bound of key + '#'.
std::string OccurrencePrefix(const std::string& key) { return key + '#'; }

bool WroteAnyOf(const std::set<std::string>& written, const std::string& key) {
  if (written.count(key)) return true;
  const std::string prefix = OccurrencePrefix(key);
  // The first key at or after the prefix decides: with "a#1" and "ab" written, key "a" looks from
  // "a#" and finds "a#1"; with "ab" alone it finds "ab", which does not match.
  const auto first = written.lower_bound(prefix);
  return first != written.end() && first->starts_with(prefix);
}

}  // namespace

ImportWriter::ImportWriter() {
  EnsureStandardDatabases();
  OpenedDatabase categories(DatabaseName(PimKind::Categories), true);
  categories.ForEachRecord([&](CEOID, std::span<const CEPROPVAL> values) {
    WideString name;
    int number = -1;
    for (const CEPROPVAL& value : values) {
      if (value.wFlags & CEDB_PROPNOTFOUND) continue;
      if (value.propid == PropertyId::CategoryName && value.val.lpwstr) name = value.val.lpwstr;
      if (value.propid == PropertyId::CategoryNumber) number = value.val.iVal;
    }
    // Zero is a valid category number, so -1 marks a record that has none.
    if (number < 0 || name.empty()) return;
    // Names that differ only in case share one entry, and emplace keeps the number read first.
    categoryNumbers_.emplace(Folded(name), number);
    // New numbers start past the highest in use and gaps are not filled: after 0, 1 and 5 comes 6.
    nextCategory_ = std::max(nextCategory_, number + 1);
  });
}

// Reads the records of a kind on first use; later calls return the same index, which must be
// updated along with each write or delete.
ImportWriter::KeyIndex& ImportWriter::IndexOf(PimKind kind) {
  auto found = indexes_.find(kind);
  if (found != indexes_.end()) return found->second;
  KeyIndex& index = indexes_[kind];
  OpenedDatabase db(DatabaseName(kind), true);
  db.ForEachRecord([&](CEOID record, std::span<const CEPROPVAL> values) {
    Stored stored{record, {}};
    std::string key;
    for (const CEPROPVAL& value : values) {
      stored.ids.push_back(value.propid);
      if (value.propid == ImportPropertyId::Uid && !(value.wFlags & CEDB_PROPNOTFOUND) && value.val.lpwstr) {
        key = WideToUtf8(value.val.lpwstr);
      }
    }
    // A record without a uid stays out of the index, so no import overwrites or deletes it.
    if (!key.empty()) index[key] = std::move(stored);
  });
  return index;
}

std::vector<int> ImportWriter::CategoryNumbers(const std::vector<std::string>& names, OpenedDatabase& categories) {
  std::vector<int> numbers;
  for (const std::string& name : names) {
    const WideString wide = Utf8ToWide(name);
    auto found = categoryNumbers_.find(Folded(wide));
    if (found == categoryNumbers_.end()) {
      // Numbers are read back through iVal, a signed 16-bit field, so 32767 is the last one given
      // out. Throwing here gives up the whole file, unlike a full item database, which only
      // refuses items.
      if (nextCategory_ > 0x7FFF) throw ToolError("no category number is left for '" + name + "'");
      PropertyList record;
      record.AddString(PropertyId::CategoryName, wide);
      record.AddInteger(PropertyId::CategoryNumber, nextCategory_);
      if (!categories.Write(0, record.values())) throw ToolError("the categories database is full (65,535 records)");
      // Entered at once, so the same name on a later item finds this number instead of making a
      // second record.
      found = categoryNumbers_.emplace(Folded(wide), nextCategory_++).first;
    }
    numbers.push_back(found->second);
  }
  return numbers;
}

FileOutcome ImportWriter::WriteFile(const ParsedFile& parsed, const std::function<void(int done)>& progress) {
  FileOutcome outcome;
  // What this file changes in memory is taken back with its transaction.
  changes_.clear();
  // The change log covers only the key indexes; the category map and counter are restored from
  // these copies.
  const auto savedCategories = categoryNumbers_;
  const int savedNext = nextCategory_;
  try {
    // Loaded before the batch starts, so an index never picks up records that a rollback would
    // take away.
    for (const ImportedItem& item : parsed.items) IndexOf(item.kind);
    if (!parsed.calendarKeys.empty()) IndexOf(PimKind::Appointments);
    // Declared before the databases, so they are closed before the batch is destroyed when an
    // exception leaves this block.
    ObjectStoreBatch batch;
    if (!batch.ok()) ThrowPlatformError("starting to write the object store", GetLastError());
    OpenedDatabase categories(DatabaseName(PimKind::Categories));
    std::map<PimKind, std::unique_ptr<OpenedDatabase>> databases;
    std::map<PimKind, bool> full;
    std::set<std::string> written;
    const auto refuse = [&](const ImportedItem& item) {
      outcome.refused.push_back({item.title, std::string("the ") + WideToUtf8(DatabaseName(item.kind)) + " is full (65,535 records)"});
    };
    int done = 0;
    for (const ImportedItem& item : parsed.items) {
      if (progress) progress(++done);
      // After one failed write the later items of that kind are refused without another attempt,
      // while other kinds go on.
      if (full[item.kind]) {
        refuse(item);
        continue;
      }
      auto& db = databases[item.kind];
      if (!db) db = std::make_unique<OpenedDatabase>(DatabaseName(item.kind));
      PropertyList properties;
      for (const ImportedProperty& property : item.properties) {
        switch (TypeFromPropertyId(property.id)) {
          case CEVT_LPWSTR: properties.AddString(property.id, property.text); break;
          case CEVT_BLOB: properties.AddBlob(property.id, property.bytes); break;
          case CEVT_FILETIME: properties.AddFileTime(property.id, property.number); break;
          // The cast restores the sign: -1 was stored as the unsigned value with all 64 bits set.
          default: properties.AddInteger(property.id, static_cast<std::int64_t>(property.number)); break;
        }
      }
      if (!item.categories.empty()) {
        properties.AddBlob(PropertyId::Categories, BitSetBytes(CategoryNumbers(item.categories, categories)));
      }
      properties.AddString(ImportPropertyId::Uid, Utf8ToWide(item.uid));

      KeyIndex& index = IndexOf(item.kind);
      auto stored = index.find(item.uid);
      std::vector<CEPROPVAL> values(properties.values().begin(), properties.values().end());
      if (stored != index.end()) {
        // Properties the item no longer has are removed from the record.
        for (CEPROPID old : stored->second.ids) {
          // If the record held Uid and Birthday and the item now gives only Uid, one deletion mark
          // for Birthday is added to the write.
          const bool kept = std::any_of(values.begin(), values.end(), [&](const CEPROPVAL& v) { return v.propid == old; });
          if (!kept) {
            CEPROPVAL remove{};
            remove.propid = old;
            remove.wFlags = CEDB_PROPDELETE;
            values.push_back(remove);
          }
        }
      }
      const CEOID record = db->Write(stored != index.end() ? stored->second.record : 0, values);
      if (!record) {
        full[item.kind] = true;
        refuse(item);
        continue;
      }
      Stored now{record, {}};
      // Taken from properties rather than values, so that ids just marked for deletion are not
      // remembered as present.
      for (const CEPROPVAL& value : properties.values()) now.ids.push_back(value.propid);
      ++(stored != index.end() ? outcome.updated : outcome.added)[item.kind];
      // A uid that comes twice in one file is found here the second time: it counts as one added
      // and one updated, and makes one record.
      SetKey(index, item.uid, std::move(now));
      written.insert(item.uid);
      outcome.stored.emplace_back(item.kind, item.uid);
    }
    // Needs the complete set of written keys, and must precede the commit so that removals and
    // writes stand or fall together.
    RemoveStale(parsed, written, outcome);
    if (!batch.Commit()) ThrowPlatformError("committing the items", GetLastError());
  } catch (...) {
    // Newest first, because a key may have changed twice: if it was added and then updated, the
    // first step brings back the added entry and the second erases it.
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
      if (change->before) {
        (*change->index)[change->key] = std::move(*change->before);
      } else {
        change->index->erase(change->key);
      }
    }
    changes_.clear();
    categoryNumbers_ = savedCategories;
    nextCategory_ = savedNext;
    throw;
  }
  return outcome;
}

int ImportWriter::RemoveItems(PimKind kind, const std::vector<std::string>& keys) {
  KeyIndex& index = IndexOf(kind);
  std::vector<KeyIndex::value_type> removed;
  try {
    ObjectStoreBatch batch;
    if (!batch.ok()) ThrowPlatformError("starting to write the object store", GetLastError());
    OpenedDatabase db(DatabaseName(kind));
    for (const std::string& key : keys) {
      const auto found = index.find(key);
      // Unknown keys and repeats of a key already removed are passed over and not counted.
      if (found == index.end()) continue;
      db.Delete(found->second.record);
      removed.push_back(*found);
      index.erase(found);
    }
    if (!batch.Commit()) ThrowPlatformError("committing the removals", GetLastError());
  } catch (...) {
    index.insert(removed.begin(), removed.end());  // the records are still there
    throw;
  }
  return static_cast<int>(removed.size());
}

void ImportWriter::SetKey(KeyIndex& index, const std::string& key, Stored stored) {
  // try_emplace leaves an existing entry as it was, so its old value can be moved into the log
  // before the new one replaces it.
  auto [at, added] = index.try_emplace(key, stored);
  changes_.push_back({&index, key, added ? std::nullopt : std::optional<Stored>(std::move(at->second))});
  if (!added) at->second = std::move(stored);
}

void ImportWriter::EraseKey(KeyIndex& index, KeyIndex::iterator at) {
  // Logged before the erase, which destroys the key and value that the iterator refers to.
  changes_.push_back({&index, at->first, std::move(at->second)});
  index.erase(at);
}

// Each lookup is by key, so a file of many calendar objects is checked in
// time linear in their number.
void ImportWriter::RemoveStale(const ParsedFile& parsed, const std::set<std::string>& written, FileOutcome& outcome) {
  if (parsed.calendarKeys.empty()) return;
  KeyIndex& index = IndexOf(PimKind::Appointments);
  OpenedDatabase db(DatabaseName(PimKind::Appointments));
  const auto removeUnwritten = [&](KeyIndex::iterator at) {
    if (written.count(at->first)) return std::next(at);
    db.Delete(at->second.record);
    ++outcome.removed;
    // Taken before the erase, which invalidates only the erased position, so the loop below can go
    // on from here.
    const auto next = std::next(at);
    EraseKey(index, at);
    return next;
  };
  for (const std::string& key : parsed.calendarKeys) {
    // A calendar object that gave nothing this time (unreadable now) keeps what it had.
    if (!WroteAnyOf(written, key)) continue;
    // A single event that has become an expanded series leaves its plain key behind: with "m#1"
    // and "m#2" written, the old "m" goes.
    if (const auto own = index.find(key); own != index.end()) removeUnwritten(own);
    const std::string prefix = OccurrencePrefix(key);
    // If "m#1", "m#2" and "m#3" are stored and only "m#1" and "m#3" were written, "m#2" is
    // deleted.
    for (auto at = index.lower_bound(prefix); at != index.end() && at->first.starts_with(prefix);) at = removeUnwritten(at);
  }
}

}  // namespace quorix::device_tool
