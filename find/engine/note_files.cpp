// The note file walk and the shared open note file.
#include "find/engine/note_files.h"

#include <array>

#include "find/engine/search_cancelled.h"
#include "platform/files.h"
#include "platform/kernel.h"

namespace {

// Closes a search handle on every path out of a walk step.
class FindHandle {
 public:
  FindHandle(LPCWSTR pattern, WIN32_FIND_DATAW& data) : handle_(FindFirstFileW(pattern, &data)) {}
  ~FindHandle() {
    if (Found()) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  bool Found() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Next(WIN32_FIND_DATAW& data) { return FindNextFileW(handle_, &data) != FALSE; }

 private:
  HANDLE handle_;
};

// Paths longer than the platform allows do not occur on the device; they are skipped.
bool FitsPath(const WideString& path) { return path.size() < MAX_PATH; }

// The personal folder's path with a trailing backslash; empty when the platform
// reports none (or an empty path).
WideString PersonalFolder() {
  std::array<WCHAR, MAX_PATH> path{};
  if (!SHGetSpecialFolderPath(nullptr, path.data(), CSIDL_PERSONAL, FALSE)) return {};
  WideString folder(WideView(path.data()));
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  return folder;
}

}  // namespace

void CollectNoteFiles(NoteFileList& list, LPCWSTR folderPath, bool intoSubfolders) {
  if (IsSearchCancelled() || !folderPath) return;
  const WideString folder(WideView(folderPath));
  if (IsSearchCancelled()) return;

  WIN32_FIND_DATAW data{};
  {
    const WideString pattern = folder + u"*.pwi";
    FindHandle notes(pattern.c_str(), data);
    for (bool more = notes.Found(); more; more = notes.Next(data)) {
      if (IsSearchCancelled()) return;
      WideString path = folder + data.cFileName;
      if (FitsPath(path)) list.push_back(std::move(path));
    }
  }

  const WideString pattern = folder + u"*";
  FindHandle entries(pattern.c_str(), data);
  for (bool more = entries.Found(); more; more = entries.Next(data)) {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && intoSubfolders) {
      const WideString subfolder = folder + data.cFileName + u"\\";
      if (FitsPath(subfolder)) CollectNoteFiles(list, subfolder.c_str(), true);
    }
    if (IsSearchCancelled()) return;
  }
}

void CollectAllNoteFiles(NoteFileList& list) {
  const WideString personal = PersonalFolder();
  // Without a personal folder there is neither a tree to walk nor a path to look
  // for on the cards; walking the root instead would visit the cards twice.
  if (personal.empty()) return;
  CollectNoteFiles(list, personal.c_str(), true);

  WIN32_FIND_DATAW data{};
  FindHandle roots(u"\\*", data);
  for (bool more = roots.Found(); more; more = roots.Next(data)) {
    if (!(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY))) continue;
    // The card's personal folder: the root entry followed by the personal folder's path.
    const WideString cardFolder = u"\\" + WideString(WideView(data.cFileName)) + personal;
    if (FitsPath(cardFolder)) CollectNoteFiles(list, cardFolder.c_str(), true);
  }
}
