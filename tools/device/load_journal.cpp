// The load journal, its lock and its mark in the object store (see
// load_journal.h).
#include "load_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device_access.h"
#include "platform/device_folder.h"
#include "test_kill_point.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

namespace fs = std::filesystem;

// Carries a load through stops: LoadWithJournal takes the lock, finishes the load that a journal
// describes if there is one, then normally runs the one it was given. JournalProgress is the link
// to LoadDevice, whose callbacks make it write the journal, look for the mark and add the mark.
// The journal file and the mark database share one random id, and a match between them tells a
// resumed load that its records are already in the store. EndLoad takes both away again, and its
// order matters as much as the order of writing.
constexpr char16_t kMarkDatabase[] = u"\\Device Tool Load";
// A text property of the tool's own, as the import's keys are.
constexpr CEPROPID kLoadIdProperty = 0x7F0F001F;

// One load of the device at a time; the lock goes with the process.
class LoadLock {
 public:
  // Tries without blocking first, so the notice appears only when there is a wait. Whatever made
  // the first try fail, the blocking call below decides: it waits, or it reports the real error.
  explicit LoadLock(std::ostream& notice) {
    const fs::path file = DeviceRunFolder() / "load.lock";
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw ToolError("cannot open the load lock " + file.string() + ": " + std::strerror(errno));
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    notice << "another load of this device is running; waiting for it to end\n" << std::flush;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        // close may change errno, so it is saved first. The descriptor is closed by hand because a
        // destructor does not run for an object whose constructor throws.
        const int error = errno;
        ::close(fd_);
        throw ToolError(std::string("cannot take the load lock: ") + std::strerror(error));
      }
    }
  }
  ~LoadLock() { ::close(fd_); }
  LoadLock(const LoadLock&) = delete;
  LoadLock& operator=(const LoadLock&) = delete;

 private:
  int fd_ = -1;
};

// baseDir is stored absolute and normalised, so a later run started from another working directory
// still finds the files and can compare folders as text.
struct Journal {
  std::string id;
  Json description;
  std::string baseDir;
};

std::string NewLoadId() {
  unsigned char bytes[16];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    throw ToolError(std::string("cannot draw a load id: ") + std::strerror(errno));
  }
  std::string id;
  for (unsigned char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    id += hex;
  }
  return id;
}

std::optional<Journal> ReadJournal() {
  const fs::path file = LoadJournalFile();
  std::error_code error;
  if (!fs::exists(file, error)) return std::nullopt;
  const std::vector<BYTE> bytes = ReadHostFile(file.string());
  // With exceptions off, broken JSON yields a discarded value that is not an object, so it ends in
  // the same "damaged" error as a missing key.
  const Json content = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!content.is_object() || !content.contains("id") || !content["id"].is_string() || !content.contains("baseDir") ||
      !content["baseDir"].is_string() || !content.contains("description")) {
    throw ToolError("the load journal " + file.string() + " is damaged; remove it to load again");
  }
  return Journal{content["id"].get<std::string>(), content["description"], content["baseDir"].get<std::string>()};
}

void WriteJournal(const Journal& journal) {
  const std::string text = Json{{"id", journal.id}, {"baseDir", journal.baseDir}, {"description", journal.description}}.dump();
  ReplaceFileWhole(LoadJournalFile(), std::span(reinterpret_cast<const BYTE*>(text.data()), text.size()),
                   "writing the load journal " + LoadJournalFile().string());
}

// The id must match, not merely the database exist: a mark left by another load says nothing about
// this one's records.
bool RecordsMarked(const std::string& loadId) {
  if (!FindDatabase(kMarkDatabase)) return false;
  const WideString wanted = Utf8ToWide(loadId);
  bool found = false;
  OpenedDatabase marks(kMarkDatabase, true);
  marks.ForEachRecord([&](CEOID, std::span<const CEPROPVAL> values) {
    for (const CEPROPVAL& value : values) {
      if (value.propid == kLoadIdProperty && value.val.lpwstr && wanted == value.val.lpwstr) found = true;
    }
  });
  return found;
}

void MarkRecords(const std::string& loadId) {
  EnsureDatabase(kMarkDatabase, 0);
  // The property only points at this string's buffer, so the string has to live until Add has
  // returned.
  WideString id = Utf8ToWide(loadId);
  CEPROPVAL value{};
  value.propid = kLoadIdProperty;
  value.val.lpwstr = id.data();
  OpenedDatabase(kMarkDatabase).Add(std::span(&value, 1));
}

// The journal goes before the mark: a mark without a journal is only a
// leftover, but a journal without its mark would add the records again.
void EndLoad() {
  // A journal that is already gone counts as removed.
  if (::unlink(LoadJournalFile().c_str()) != 0 && errno != ENOENT) {
    throw ToolError("removing the load journal " + LoadJournalFile().string() + ": " + std::strerror(errno));
  }
  SyncFolder(DeviceFolder());
  TestKillPoint("load-journal-removed");
  if (FindDatabase(kMarkDatabase)) DeleteDatabase(kMarkDatabase);
}

class JournalProgress : public LoadProgress {
 public:
  // keep: write the journal once the description is checked (a new load).
  JournalProgress(const Journal& journal, bool keep) : journal_(journal), keep_(keep) {}
  void Checked() override {
    if (!keep_) return;
    WriteJournal(journal_);
    // Set only after WriteJournal has returned, so LoadWithJournal never promises a kept load when
    // the writing itself failed.
    written_ = true;
    TestKillPoint("load-journal-written");
  }
  bool journalWritten() const { return written_; }
  bool RecordsCommitted() override { return RecordsMarked(journal_.id); }
  void CommittingRecords() override { MarkRecords(journal_.id); }
  void Passed(const char* step) override { TestKillPoint(step); }

 private:
  const Journal& journal_;
  bool keep_;
  bool written_ = false;
};

}  // namespace

fs::path LoadJournalFile() { return DeviceFolder() / "load-journal.json"; }

LoadSummary LoadWithJournal(const Json& description, const fs::path& baseDir, std::ostream& out) {
  // Held until the function returns, so reading the journal, finishing the old load and running
  // the new one form one turn.
  LoadLock lock(out);
  const std::string base = fs::absolute(baseDir).lexically_normal().string();
  if (const std::optional<Journal> pending = ReadJournal()) {
    out << "finishing a load that was stopped part way (its files are in " << pending->baseDir << ")\n";
    JournalProgress progress(*pending, false);
    LoadSummary summary;
    try {
      // Uses the description and folder from the journal, not the ones just given. If this throws,
      // EndLoad is not reached and the journal stays.
      summary = LoadDevice(pending->description, pending->baseDir, progress);
    } catch (const ToolError& error) {
      throw ToolError(std::string("finishing a load that was stopped part way: ") + error.what() + "; the journal " +
                      LoadJournalFile().string() + " keeps it for the next load (remove it to give that load up)");
    }
    EndLoad();
    // Running the same command again after a stop ends here with the resumed load's summary. The
    // same description from another folder goes on, since its relative file names mean other
    // files.
    if (pending->description == description && pending->baseDir == base) return summary;
  }
  if (FindDatabase(kMarkDatabase)) DeleteDatabase(kMarkDatabase);  // left by a load stopped at its very end
  const Journal journal{NewLoadId(), description, base};
  JournalProgress progress(journal, true);
  LoadSummary summary;
  try {
    summary = LoadDevice(description, baseDir, progress);
  } catch (const ToolError& error) {
    // Before the journal is written there is nothing to resume, so the error goes out unchanged.
    if (!progress.journalWritten()) throw;
    throw ToolError(std::string(error.what()) + "; the load is kept in " + LoadJournalFile().string() +
                    " and the next load completes it");
  }
  EndLoad();
  return summary;
}

}  // namespace quorix::device_tool
