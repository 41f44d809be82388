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

// Failures pile up while paths are collected, read and parsed, and reach the report together,
// before the first file is written.
struct Failure {
  std::string path;
  std::string reason;
};

// Why a path that is neither a regular file nor a folder is not read.
std::string WhyNotRead(const fs::path& path) {
  std::error_code error;
  // The status of the link itself is asked for here, so a dangling link passes this test and is
  // named by the switch, which follows links.
  if (fs::symlink_status(path, error).type() == fs::file_type::not_found || error) return "no such file or folder";
  switch (fs::status(path, error).type()) {
    case fs::file_type::not_found: return "a link to nothing (" + fs::read_symlink(path, error).string() + "): not read";
    case fs::file_type::fifo: return "a named pipe, not a file: not read";
    case fs::file_type::socket: return "a socket, not a file: not read";
    case fs::file_type::block:
    case fs::file_type::character: return "a device, not a file: not read";
    default: return "not a regular file: not read";
  }
}

// The import files in a folder and the folders below it. What cannot be read,
// and what carries an import file's ending but is no file, gets a report line.
// Links to folders are not followed (a link may lead back up the tree).
void CollectFolder(const fs::path& top, std::vector<std::string>& files, std::vector<Failure>& failures) {
  std::vector<std::string> found;
  std::vector<fs::path> folders{top};
  while (!folders.empty()) {
    // Moved out before the pop, which destroys the stack's last element.
    const fs::path folder = std::move(folders.back());
    folders.pop_back();
    std::error_code error;
    // A failed open or increment sets error and ends the loop. Files found up to then are kept,
    // and the folder is reported below.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const fs::path& path = it->path();
      std::error_code typeError;
      // is_directory follows links, so whether the entry is a link must be asked separately.
      // typeError is kept apart from error so that one entry without a readable type does not end
      // the folder's walk.
      const bool link = it->is_symlink(typeError);
      if (it->is_directory(typeError)) {
        if (link) {
          failures.push_back({path.string(), "a link to a folder: not followed"});
        } else {
          folders.push_back(path);
        }
      } else if (IsImportFile(path)) {
        // A link to a regular file passes this test and is imported.
        if (it->is_regular_file(typeError)) {
          found.push_back(path.string());
        } else {
          failures.push_back({path.string(), WhyNotRead(path)});
        }
      }
    }
    if (error) failures.push_back({folder.string(), "cannot read the folder: " + error.message()});
  }
  // Directory order is unspecified; sorting by full path makes the import order repeatable. Only
  // this folder's files are sorted, so the order of the given paths stays.
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
}

std::vector<std::string> CollectFiles(const std::vector<std::string>& paths, std::vector<Failure>& failures) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code error;
    // A given path may be a link to a folder, unlike links met inside one, and a file given by
    // name is taken whatever its ending.
    if (fs::is_directory(path, error)) {
      CollectFolder(path, files, failures);
    } else if (fs::is_regular_file(path, error)) {
      files.push_back(path);
    } else {
      failures.push_back({path, WhyNotRead(path)});
    }
  }
  return files;
}

// The file's bytes; false, with the reason among the failures, when it is too
// large or cannot be read.
bool ReadImportFile(const std::string& path, std::vector<BYTE>& bytes, std::vector<Failure>& failures) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  // The size is checked before the file is loaded. If it cannot be had, ReadHostFile below is left
  // to give the reason.
  if (const std::string tooLarge = error ? "" : ImportSizeError(size); !tooLarge.empty()) {
    failures.push_back({path, tooLarge});
    return false;
  }
  try {
    bytes = ReadHostFile(path);
  } catch (const ToolError& error) {
    failures.push_back({path, error.what()});
    return false;
  }
  return true;
}

// "items done of total" on stderr, rewritten in place, when stderr is a terminal.
class ProgressLine {
 public:
  explicit ProgressLine(int total) : total_(total), shown_(isatty(STDERR_FILENO) == 1 && total > 0) {}
  ~ProgressLine() {
    // Sixty blanks cover the longest line: 21 fixed characters and two numbers of at most ten
    // digits make 41.
    if (shown_ && drawn_) std::fprintf(stderr, "\r%*s\r", 60, "");
  }
  void Update(int done) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first and the final count are drawn at once, others at least 100 ms apart.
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

// "A.ICS" gives ".ics"; a file named just ".ics" has no extension and gives an empty string.
std::string LowerCaseExtension(const fs::path& file) {
  std::string ending = file.extension().string();
  // std::tolower is undefined for negative values, which plain char may give for bytes above 127.
  std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ending;
}

bool IsImportFile(const fs::path& file) {
  static const std::set<std::string> endings{".ics", ".ical", ".ifb", ".icalendar", ".vcs", ".vcf", ".vcard"};
  return endings.count(LowerCaseExtension(file)) > 0;
}

void MarkSourceFile(ParsedFile& parsed, const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  // Normalizing works on the text alone: "a/../b.ics" under /home becomes /home/b.ics, with links
  // left unresolved.
  const WideString source = Utf8ToWide(error ? path : absolute.lexically_normal().string());
  for (ImportedItem& item : parsed.items) item.Text(ImportPropertyId::SourceFile, source);
}

// Every file is parsed before the first is written, so the progress total is known from the start;
// all parsed items are in memory together.
void ImportFiles(const std::vector<std::string>& paths, std::ostream& out) {
  ImportReport report;
  std::vector<Failure> failures;
  std::vector<FileEntry> entries;
  for (const std::string& path : CollectFiles(paths, failures)) {
    std::vector<BYTE> bytes;
    if (!ReadImportFile(path, bytes, failures)) continue;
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
    // This scope ends before the report is printed, so the progress line is already erased by
    // then.
    ImportWriter writer;
    ProgressLine progress(total);
    int before = 0;
    for (const FileEntry& entry : entries) {
      report.Parsed(entry.path, entry.parsed);
      if (entry.parsed.items.empty()) continue;
      try {
        // The callback counts within one file. After a file of 3 items, 2 done in the next shows
        // as 5.
        report.Written(entry.path, writer.WriteFile(entry.parsed, [&](int done) { progress.Update(before + done); }));
      } catch (const ToolError& error) {
        report.Failed(entry.path, std::string(error.what()) + " (nothing of the file was kept)");
      }
      // Added after a failed file too, so the count still reaches the total.
      before += static_cast<int>(entry.parsed.items.size());
      progress.Update(before);
    }
  }
  report.Print(out);
  // Thrown only after printing, so the reasons for each file are shown first.
  if (report.imported() == 0) throw ToolError("nothing was imported");
}

}  // namespace quorix::device_tool
