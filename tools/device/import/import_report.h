// What an import did, gathered file by file, and the report printed at its end:
// the items imported per kind (new and updated), earlier occurrences removed,
// items taken in another form, items skipped with the reason, and the files
// that could not be imported. Shared by `import` and `sync`.
//
//   ImportReport report;
//   report.Parsed(path, parsed);            // its skipped items and notices
//   report.Written(path, writer.WriteFile(parsed, nullptr));
//   report.Print(out);
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "import_items.h"
#include "import_writer.h"

namespace quorix::device_tool {

class ImportReport {
 public:
  void Failed(const std::string& path, const std::string& reason);
  // Takes the file's skipped items and notices; a file that gave nothing at
  // all is listed as not imported.
  void Parsed(const std::string& path, const ParsedFile& parsed);
  void Written(const std::string& path, const FileOutcome& outcome);

  int imported() const;
  int added() const { return added_; }
  int updated() const { return updated_; }
  int filesRead() const { return filesRead_; }
  // Whether there is anything to print beyond a line of zeros.
  bool HasNews() const { return filesRead_ > 0 || !failures_.empty(); }

  // The summary line ("imported N items (...) from F files: A new, U updated")
  // and the lists below it.
  void Print(std::ostream& out) const;

 private:
  std::map<PimKind, int> imported_;
  int filesRead_ = 0;
  int added_ = 0, updated_ = 0, removed_ = 0, refused_ = 0;
  std::vector<std::pair<std::string, ImportMessage>> skipped_, notices_;
  std::vector<std::pair<std::string, std::string>> failures_;
};

}  // namespace quorix::device_tool
