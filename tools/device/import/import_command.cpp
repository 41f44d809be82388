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
#include "import_writer.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

namespace fs = std::filesystem;

// The endings of the files a folder is searched for.
bool IsImportFile(const fs::path& file) {
  std::string ending = file.extension().string();
  std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const std::set<std::string> endings{".ics", ".ical", ".ifb", ".icalendar", ".vcs", ".vcf", ".vcard"};
  return endings.count(ending) > 0;
}

struct FileEntry {
  std::string path;
  ParsedFile parsed;
};

struct Failure {
  std::string path;
  std::string reason;
};

// Why a path that is neither a regular file nor a folder is not read.
std::string WhyNotRead(const fs::path& path) {
  std::error_code error;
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
    const fs::path folder = std::move(folders.back());
    folders.pop_back();
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const fs::path& path = it->path();
      std::error_code typeError;
      const bool link = it->is_symlink(typeError);
      if (it->is_directory(typeError)) {
        if (link) {
          failures.push_back({path.string(), "a link to a folder: not followed"});
        } else {
          folders.push_back(path);
        }
      } else if (IsImportFile(path)) {
        if (it->is_regular_file(typeError)) {
          found.push_back(path.string());
        } else {
          failures.push_back({path.string(), WhyNotRead(path)});
        }
      }
    }
    if (error) failures.push_back({folder.string(), "cannot read the folder: " + error.message()});
  }
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
}

std::vector<std::string> CollectFiles(const std::vector<std::string>& paths, std::vector<Failure>& failures) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code error;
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

const char* KindWord(PimKind kind) {
  switch (kind) {
    case PimKind::Appointments: return "appointments";
    case PimKind::Contacts: return "contacts";
    case PimKind::Tasks: return "tasks";
    case PimKind::Categories: return "categories";
  }
  return "";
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

void ImportFiles(const std::vector<std::string>& paths, std::ostream& out) {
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
    entries.push_back({path, std::move(parsed)});
  }

  int total = 0;
  for (const FileEntry& entry : entries) total += static_cast<int>(entry.parsed.items.size());
  std::map<PimKind, int> imported;
  int added = 0, updated = 0, removed = 0, refused = 0;
  std::vector<std::pair<std::string, ImportMessage>> skipped, notices;
  {
    ImportWriter writer;
    ProgressLine progress(total);
    int before = 0;
    for (const FileEntry& entry : entries) {
      for (const ImportMessage& message : entry.parsed.skipped) skipped.emplace_back(entry.path, message);
      for (const ImportMessage& message : entry.parsed.notices) notices.emplace_back(entry.path, message);
      if (entry.parsed.items.empty()) {
        if (entry.parsed.skipped.empty()) failures.push_back({entry.path, "no events, tasks or contacts in the file"});
        continue;
      }
      try {
        const FileOutcome outcome = writer.WriteFile(entry.parsed, [&](int done) { progress.Update(before + done); });
        for (const auto& [kind, count] : outcome.added) imported[kind] += count, added += count;
        for (const auto& [kind, count] : outcome.updated) imported[kind] += count, updated += count;
        removed += outcome.removed;
        for (const ImportMessage& message : outcome.refused) skipped.emplace_back(entry.path, message);
        refused += static_cast<int>(outcome.refused.size());
      } catch (const ToolError& error) {
        failures.push_back({entry.path, std::string(error.what()) + " (nothing of the file was kept)"});
      }
      before += static_cast<int>(entry.parsed.items.size());
      progress.Update(before);
    }
  }

  int count = 0;
  std::string kinds;
  for (const auto& [kind, number] : imported) {
    count += number;
    kinds += (kinds.empty() ? "" : ", ") + std::to_string(number) + " " + KindWord(kind);
  }
  out << "imported " << count << " items" << (kinds.empty() ? "" : " (" + kinds + ")") << " from " << entries.size()
      << (entries.size() == 1 ? " file" : " files") << ": " << added << " new, " << updated << " updated";
  if (removed) out << ", " << removed << " earlier occurrences removed";
  out << "\n";
  if (refused) {
    out << "a database reached its limit of 65,535 records: " << refused << " items were not imported (listed below)\n";
  }
  if (!notices.empty()) {
    out << "taken in another form (" << notices.size() << "):\n";
    for (const auto& [path, message] : notices) out << "  " << path << ": " << message.item << ": " << message.text << "\n";
  }
  if (!skipped.empty()) {
    out << "skipped " << skipped.size() << " items:\n";
    for (const auto& [path, message] : skipped) out << "  " << path << ": " << message.item << ": " << message.text << "\n";
  }
  if (!failures.empty()) {
    out << "files not imported (" << failures.size() << "):\n";
    for (const Failure& failure : failures) out << "  " << failure.path << ": " << failure.reason << "\n";
  }
  out.flush();
  if (count == 0) throw ToolError("nothing was imported");
}

}  // namespace quorix::device_tool
