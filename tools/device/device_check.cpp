// Looking a device over for damage (see device_check.h).
#include "device_check.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "device_access.h"
#include "load_journal.h"
#include "platform/device_folder.h"
#include "platform/device_paths.h"
#include "store_files.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

namespace fs = std::filesystem;

// At most this many of SQLite's messages are listed for one store.
constexpr int kMostMessages = 100;

// Deleter that lets a unique_ptr own a prepared statement, so it is finalized on each way out of
// IntegrityMessages.
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// SQLite's integrity check of one store file: empty when it is whole, else
// what SQLite says is wrong.
std::vector<std::string> IntegrityMessages(const fs::path& file) {
  // Declared outside the try block because the statement below needs the connection to stay open.
  // A ToolError from opening becomes this store's one message, so the check still goes on to the
  // rest of the device.
  SqliteConnection db;
  try {
    db = OpenSqliteFile(file, SQLITE_OPEN_READONLY);
  } catch (const ToolError& error) {
    return {error.what()};
  }
  sqlite3_stmt* prepared = nullptr;
  const std::string sql = "PRAGMA integrity_check(" + std::to_string(kMostMessages) + ")";
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) return {sqlite3_errmsg(db.get())};
  // Declared after db and so destroyed before it: the statement is finalized while its connection
  // is still open.
  std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(prepared);
  std::vector<std::string> messages;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    // The text belongs to SQLite and lasts only until the next step, so it is copied at once.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    messages.emplace_back(text ? text : "");
  }
  // Damage can also make the stepping itself fail; that error is added after the messages already
  // collected.
  if (step != SQLITE_DONE) messages.emplace_back(sqlite3_errmsg(db.get()));
  // A whole store answers with the single row "ok", which is no finding and must not reach the
  // caller as one.
  if (messages.size() == 1 && messages[0] == "ok") messages.clear();
  return messages;
}

// The integrity check runs only when StoreProblem has nothing to say about the file. A damaged
// store counts as one finding however many messages are listed: seven lines from SQLite still
// return 1.
int CheckStore(DeviceStore store, std::ostream& out) {
  const fs::path file = DeviceStoreFile(store);
  std::vector<std::string> messages;
  if (std::string problem = StoreProblem(store); !problem.empty()) {
    messages.push_back(std::move(problem));
  } else {
    messages = IntegrityMessages(file);
  }
  if (messages.empty()) {
    out << file.filename().string() << ": whole\n";
    return 0;
  }
  out << file.filename().string() << ": damaged (" << file.string() << ")\n";
  for (const std::string& message : messages) out << "  " << message << "\n";
  return 1;
}

// Compares the last four characters without regard to case: "Shopping.PWI" is a note, "a.pwi.txt"
// is not. The cast to unsigned char is needed because tolower is undefined for negative char
// values.
bool IsNoteName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".pwi";
}

// What is wrong with one note file, or empty when nothing is.
std::string NoteProblem(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::string("cannot be read: ") + std::strerror(errno);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return "cannot be read to its end";
  if (bytes.empty()) return "is empty (0 bytes)";
  // Only text that starts with the mark FF FE is held to an even length. With it, 7 bytes are the
  // mark, two whole units and half of a third; without it, an odd length is normal.
  const bool utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (utf16 && bytes.size() % 2 != 0) return "is UTF-16 text that ends part way through a character (cut short)";
  return {};
}

std::string Shown(const fs::path& host) {
  const auto device = DevicePathForHostPath(host);
  return device ? WideToUtf8(*device) : host.string();
}

int CheckNotes(std::ostream& out) {
  const fs::path root = DeviceFileSystemRoot();
  std::vector<std::string> findings;
  int notes = 0;
  std::error_code error;
  fs::recursive_directory_iterator it(root, error), end;
  // An error in opening or advancing ends the walk, and what was found so far is still reported
  // together with it. Status errors go to a variable of their own, so one odd entry does not stop
  // the loop.
  for (; !error && it != end; it.increment(error)) {
    std::error_code statusError;
    if (it->is_symlink(statusError) || it->is_directory(statusError)) continue;
    const std::string name = it->path().filename().string();
    // Tested before the note name, so a leftover file is a finding but is not counted among the
    // notes.
    if (IsInterruptedWriteName(name)) {
      findings.push_back(Shown(it->path()) + ": left by a note write that was stopped part way (the note itself is "
                         "whole; this file can be deleted)");
    } else if (IsNoteName(name) && it->is_regular_file(statusError)) {
      ++notes;
      if (std::string problem = NoteProblem(it->path()); !problem.empty()) findings.push_back(Shown(it->path()) + ": " + problem);
    }
  }
  if (error) findings.push_back(Shown(root) + ": the folders cannot be read whole: " + error.message());
  out << "notes: " << notes << " note file" << (notes == 1 ? "" : "s");
  if (findings.empty()) {
    out << ", all whole\n";
    return 0;
  }
  out << ", " << findings.size() << " finding" << (findings.size() == 1 ? "" : "s") << "\n";
  for (const std::string& finding : findings) out << "  " << finding << "\n";
  return static_cast<int>(findings.size());
}

}  // namespace

// Adds up the parts: a damaged registry store, a whole object store, two bad notes and a leftover
// journal give 1 + 0 + 2 + 1 = 4.
int CheckDevice(std::ostream& out) {
  int findings = CheckStore(DeviceStore::Registry, out);
  findings += CheckStore(DeviceStore::Objects, out);
  findings += CheckNotes(out);
  std::error_code error;
  if (fs::exists(LoadJournalFile(), error)) {
    out << LoadJournalFile().filename().string() << ": a load was stopped part way; quorix-device load finishes it\n";
    ++findings;
  }
  return findings;
}

}  // namespace quorix::device_tool
