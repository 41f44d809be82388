// Storing imported items in the device's databases: category names become
// records of the categories database (new names get the next free number) and
// each item's category bits; an item whose key an earlier import stored
// replaces that record's properties (its object id stays); everything of one
// file is written in one transaction, so a file that fails leaves nothing.
//
//   ImportWriter writer;
//   FileOutcome outcome = writer.WriteFile(parsed, [](int done, int total) {...});
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device_access.h"
#include "import_items.h"

namespace quorix::device_tool {

struct FileOutcome {
  std::map<PimKind, int> added;
  std::map<PimKind, int> updated;
  int removed = 0;                       // earlier occurrences of a series that the file no longer gives
  std::vector<ImportMessage> refused;    // items the store did not take (a full database)
  // The kind and key of every item the file stored, so that a sync knows what
  // each file gave.
  std::vector<std::pair<PimKind, std::string>> stored;
};

class ImportWriter {
 public:
  ImportWriter();

  // Writes the items of one file; the progress callback hears each item done.
  // Throws ToolError when the store fails; nothing of the file is kept then.
  FileOutcome WriteFile(const ParsedFile& parsed, const std::function<void(int done)>& progress);

  // Deletes the items of these keys (exact keys; one absent is passed over) in
  // one transaction and gives how many there were. Throws ToolError when the
  // store fails; nothing is deleted then.
  int RemoveItems(PimKind kind, const std::vector<std::string>& keys);

 private:
  struct Stored {
    CEOID record = 0;
    std::vector<CEPROPID> ids;
  };
  using KeyIndex = std::map<std::string, Stored>;

  // What one file changed in the key indexes, newest last, so that a file whose
  // transaction fails takes back just its own changes.
  struct IndexChange {
    KeyIndex* index;
    std::string key;
    std::optional<Stored> before;
  };

  KeyIndex& IndexOf(PimKind kind);
  std::vector<int> CategoryNumbers(const std::vector<std::string>& names, OpenedDatabase& categories);
  void SetKey(KeyIndex& index, const std::string& key, Stored stored);
  void EraseKey(KeyIndex& index, KeyIndex::iterator at);
  void RemoveStale(const ParsedFile& parsed, const std::set<std::string>& written, FileOutcome& outcome);

  std::map<PimKind, KeyIndex> indexes_;
  std::vector<IndexChange> changes_;
  std::map<WideString, int> categoryNumbers_;  // by name in upper case
  int nextCategory_ = 0;
};

}  // namespace quorix::device_tool
