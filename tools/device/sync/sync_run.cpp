// Carrying out one sync (see sync_run.h).
#include "sync_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

#include "content_hash.h"
#include "device_access.h"
#include "import/import_command.h"
#include "import/import_parse.h"
#include "import/import_report.h"
#include "import/import_writer.h"
#include "note_text.h"
#include "platform/files.h"
#include "sync_state.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

namespace fs = std::filesystem;

enum class FileKind { Import, Note, Other };

struct FoundFile {
  std::string path;
  fs::path relative;  // below the source path it was found in
  FileKind kind = FileKind::Other;
  std::int64_t size = 0;
  std::int64_t modified = 0;
};

struct SourceWalk {
  std::vector<FoundFile> files;
  // False when a path of the source is missing or a folder could not be read
  // whole: nothing is taken as deleted then.
  bool complete = true;
  std::vector<std::string> problems;
};

void AddFound(const fs::path& file, const fs::path& relative, SourceWalk& walk) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  const FileKind kind = IsImportFile(file) ? FileKind::Import : IsTextNoteFile(file) ? FileKind::Note : FileKind::Other;
  walk.files.push_back({file.string(), relative, kind, static_cast<std::int64_t>(info.st_size),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
}

// The folder entries of a source, and the size and time of each file; no file is read.
SourceWalk WalkSource(const SyncSource& source) {
  SourceWalk walk;
  for (const std::string& root : source.paths) {
    std::error_code error;
    const fs::file_status status = fs::status(root, error);
    if (fs::is_directory(status)) {
      fs::recursive_directory_iterator it(root, error), end;
      for (; !error && it != end; it.increment(error)) {
        if (IsHiddenEntry(it->path())) {
          if (it->is_directory(error)) it.disable_recursion_pending();
          continue;
        }
        if (!it->is_directory(error)) AddFound(it->path(), it->path().lexically_relative(root), walk);
      }
      if (error) {
        walk.complete = false;
        walk.problems.push_back(root + ": cannot read the folder whole: " + error.message());
      }
    } else if (fs::exists(status)) {
      AddFound(root, fs::path(root).filename(), walk);
    } else {
      walk.complete = false;
      walk.problems.push_back(root + ": missing; its items are left as they are");
    }
  }
  std::sort(walk.files.begin(), walk.files.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
  return walk;
}

// A file written within the last moments may be written again within the
// clock's granularity, with the same size and time: its time is not kept, so
// that the next sync compares its content instead.
constexpr std::int64_t RacyNanoseconds = 2'000'000'000;

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Deletes a note file and the folders above it that it leaves empty, up to the source's folder.
void DeleteNoteFile(const std::string& path) {
  WideString file = Utf8ToWide(path);
  if (!DeleteFileW(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    ThrowPlatformError("deleting " + path, GetLastError());
  }
  const WideString documents = u"\\My Documents\\";
  for (std::size_t cut = file.rfind(u'\\'); cut != WideString::npos && cut > documents.size(); cut = file.rfind(u'\\')) {
    file.resize(cut);
    if (!RemoveDirectoryW(file.c_str())) break;  // not empty, or gone already
  }
}

class SyncRun {
 public:
  explicit SyncRun(std::ostream& out) : out_(out), state_(SyncStateFile()) {}

  // True when stop said to end before the source was done.
  bool Source(const SyncSource& source, const std::function<bool()>& stop) {
    SourceWalk walk = WalkSource(source);
    for (const std::string& problem : walk.problems) out_ << "source " << source.name << ": " << problem << "\n";
    std::map<std::string, FileStamp> known = state_.Files(source.name);
    for (const FoundFile& file : walk.files) {
      if (stop && stop()) {
        totals_.stopped = true;
        return true;
      }
      // What stays in known is gone from the folders.
      const auto before = known.extract(file.path);
      File(source, file, before ? &before.mapped() : nullptr);
    }
    if (!walk.complete) return false;
    for (const auto& [path, stamp] : known) {
      state_.ForgetFile(source.name, path);
      ++totals_.filesRemoved;
    }
    return false;
  }

  void Forget(const std::string& name) { state_.ForgetSource(name); }

  // The items no recorded file gives any more leave the device.
  void RemovePending() {
    std::map<int, std::vector<SyncedItem>> unclaimed;
    std::vector<SyncedItem> claimed;
    for (const SyncedItem& item : state_.PendingRemovals()) (state_.Claimed(item) ? claimed : unclaimed[item.kind]).push_back(item);
    state_.RemovalsDone(claimed);
    for (const auto& [kind, items] : unclaimed) {
      if (kind == NoteFileKind) {
        for (const SyncedItem& item : items) DeleteNoteFile(item.key);
        totals_.itemsRemoved += static_cast<int>(items.size());
      } else {
        std::vector<std::string> keys;
        for (const SyncedItem& item : items) keys.push_back(item.key);
        totals_.itemsRemoved += Writer().RemoveItems(static_cast<PimKind>(kind), keys);
      }
      state_.RemovalsDone(items);
    }
  }

  SyncTotals Finish() {
    if (report_.HasNews()) report_.Print(out_);
    if (!noteNotices_.empty()) {
      out_ << "notes read in another encoding (" << noteNotices_.size() << "):\n";
      for (const std::string& notice : noteNotices_) out_ << "  " << notice << "\n";
    }
    totals_.itemsAdded += report_.added();
    totals_.itemsUpdated += report_.updated();
    out_ << (totals_.stopped ? "sync stopped (the next sync completes it): " : "synced: ") << "files " << totals_.filesNew
         << " new, " << totals_.filesChanged << " changed, " << totals_.filesRemoved << " removed, " << totals_.filesUnchanged
         << " unchanged, " << totals_.filesSkipped << " skipped (not calendars, contacts or text)";
    if (totals_.filesFailed) out_ << ", " << totals_.filesFailed << " not read (listed above)";
    out_ << "; items " << totals_.itemsAdded << " added, " << totals_.itemsUpdated << " updated, " << totals_.itemsRemoved
         << " removed\n";
    out_.flush();
    return totals_;
  }

 private:
  ImportWriter& Writer() {
    if (!writer_) writer_.emplace();  // reads the databases' keys: only when something is written
    return *writer_;
  }

  void File(const SyncSource& source, const FoundFile& file, const FileStamp* old) {
    if (file.kind == FileKind::Other) {
      ++totals_.filesSkipped;
      return;
    }
    FileStamp stamp{file.size, file.modified, {}};
    if (old && old->size == stamp.size && old->modified == stamp.modified) {
      ++totals_.filesUnchanged;
      return;
    }
    if (file.kind == FileKind::Import) {
      if (const std::string tooLarge = ImportSizeError(static_cast<std::uintmax_t>(file.size)); !tooLarge.empty()) {
        Failed(file.path, tooLarge);
        return;
      }
    }
    std::vector<BYTE> bytes;
    try {
      bytes = ReadHostFile(file.path);
    } catch (const ToolError& error) {
      Failed(file.path, error.what());
      return;
    }
    stamp.hash = ContentHash(bytes);
    if (stamp.modified > started_ - RacyNanoseconds) stamp.modified = 0;
    if (old && old->hash == stamp.hash) {
      state_.Restamp(source.name, file.path, stamp);
      ++totals_.filesUnchanged;
      return;
    }
    std::optional<std::vector<SyncedItem>> items =
        file.kind == FileKind::Import ? Import(file.path, bytes) : Note(source, file, bytes, old != nullptr);
    if (!items) return;
    state_.RecordFile(source.name, file.path, stamp, *items);
    ++(old ? totals_.filesChanged : totals_.filesNew);
  }

  // The keys the file's items are stored under; nothing when the file could
  // not be imported (what it gave before stays, and the next sync tries again).
  std::optional<std::vector<SyncedItem>> Import(const std::string& path, const std::vector<BYTE>& bytes) {
    ParsedFile parsed = ParseImportData(bytes);
    if (!parsed.fileError.empty()) {
      Failed(path, parsed.fileError);
      return std::nullopt;
    }
    MarkSourceFile(parsed, path);
    report_.Parsed(path, parsed);
    std::vector<SyncedItem> items;
    if (parsed.items.empty()) return items;
    try {
      const FileOutcome outcome = Writer().WriteFile(parsed, nullptr);
      report_.Written(path, outcome);
      for (const auto& [kind, key] : outcome.stored) items.push_back({static_cast<int>(kind), key});
    } catch (const ToolError& error) {
      Failed(path, std::string(error.what()) + " (nothing of the file was kept)");
      return std::nullopt;
    }
    return items;
  }

  std::optional<std::vector<SyncedItem>> Note(const SyncSource& source, const FoundFile& file, const std::vector<BYTE>& bytes,
                                              bool known) {
    const std::optional<NoteBytes> note = NoteFromText(bytes);
    if (!note) {
      Failed(file.path, "not a text file");
      return std::nullopt;
    }
    const WideString path = NotePath(source.name, file.relative);
    try {
      WriteDeviceFile(path, note->bytes, true);
    } catch (const ToolError& error) {
      Failed(file.path, error.what());
      return std::nullopt;
    }
    if (!note->notice.empty()) noteNotices_.push_back(file.path + ": " + note->notice);
    ++(known ? totals_.itemsUpdated : totals_.itemsAdded);
    return std::vector<SyncedItem>{{NoteFileKind, WideToUtf8(path)}};
  }

  void Failed(const std::string& path, const std::string& reason) {
    report_.Failed(path, reason);
    ++totals_.filesFailed;
  }

  std::ostream& out_;
  SyncState state_;
  ImportReport report_;
  std::optional<ImportWriter> writer_;
  std::vector<std::string> noteNotices_;
  SyncTotals totals_;
  const std::int64_t started_ = NowNanoseconds();
};

}  // namespace

SyncTotals SyncSources(const std::vector<SyncSource>& sources, std::ostream& out, const std::function<bool()>& stop) {
  SyncRun run(out);
  bool stopped = false;
  for (const SyncSource& source : sources) {
    if ((stopped = run.Source(source, stop))) break;
  }
  // A file not reached yet may give what is pending (a file renamed): removals wait for a whole sync.
  if (!stopped) run.RemovePending();
  return run.Finish();
}

SyncTotals ForgetSourceItems(const std::string& name, std::ostream& out) {
  SyncRun run(out);
  run.Forget(name);
  run.RemovePending();
  return run.Finish();
}

}  // namespace quorix::device_tool
