// Finding the files to import, importing them one by one and reporting.
#include "import_command.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>

#include "device_access.h"
#include "import_parse.h"
#include "import_report.h"
#include "import_writer.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

namespace fs = std::filesystem;

struct FileEntry {
  std::string path;
  ParsedFile parsed;
};

struct Failure {
  std::string path;
  std::string reason;
};

std::vector<std::string> CollectFiles(const std::vector<std::string>& paths, std::vector<Failure>& failures) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
      std::vector<std::string> found;
      for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
           !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && IsImportFile(it->path())) found.push_back(it->path().string());
      }
      if (error) failures.push_back({path, "cannot read the folder: " + error.message()});
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(path, error)) {
      files.push_back(path);
    } else {
      failures.push_back({path, "no such file or folder"});
    }
  }
  return files;
}

// "items done of total" on stderr, rewritten in place, when stderr is a terminal.
class ProgressLine {
 public:
  explicit ProgressLine(int total) : total_(total), shown_(isatty(STDERR_FILENO) == 1 && total > 0) {}
  ~ProgressLine() {
    if (shown_ && drawn_) std::fprintf(stderr, "\r%*s\r", 60, "");
  }
  void Update(int done) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && done < total_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    std::fprintf(stderr, "\rimporting: %d of %d items", done, total_);
    std::fflush(stderr);
  }

 private:
  int total_;
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

bool IsImportFile(const fs::path& file) {
  std::string ending = file.extension().string();
  std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const std::set<std::string> endings{".ics", ".ical", ".ifb", ".icalendar", ".vcs", ".vcf", ".vcard"};
  return endings.count(ending) > 0;
}

void MarkSourceFile(ParsedFile& parsed, const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  const WideString source = Utf8ToWide(error ? path : absolute.lexically_normal().string());
  for (ImportedItem& item : parsed.items) item.Text(ImportPropertyId::SourceFile, source);
}

void ImportFiles(const std::vector<std::string>& paths, std::ostream& out) {
  ImportReport report;
  std::vector<Failure> failures;
  std::vector<FileEntry> entries;
  for (const std::string& path : CollectFiles(paths, failures)) {
    std::vector<BYTE> bytes;
    try {
      bytes = ReadHostFile(path);
    } catch (const ToolError& error) {
      failures.push_back({path, error.what()});
      continue;
    }
    ParsedFile parsed = ParseImportData(bytes);
    if (!parsed.fileError.empty()) {
      failures.push_back({path, parsed.fileError});
      continue;
    }
    MarkSourceFile(parsed, path);
    entries.push_back({path, std::move(parsed)});
  }
  for (const Failure& failure : failures) report.Failed(failure.path, failure.reason);

  int total = 0;
  for (const FileEntry& entry : entries) total += static_cast<int>(entry.parsed.items.size());
  {
    ImportWriter writer;
    ProgressLine progress(total);
    int before = 0;
    for (const FileEntry& entry : entries) {
      report.Parsed(entry.path, entry.parsed);
      if (entry.parsed.items.empty()) continue;
      try {
        report.Written(entry.path, writer.WriteFile(entry.parsed, [&](int done) { progress.Update(before + done); }));
      } catch (const ToolError& error) {
        report.Failed(entry.path, std::string(error.what()) + " (nothing of the file was kept)");
      }
      before += static_cast<int>(entry.parsed.items.size());
      progress.Update(before);
    }
  }
  report.Print(out);
  if (report.imported() == 0) throw ToolError("nothing was imported");
}

}  // namespace quorix::device_tool
