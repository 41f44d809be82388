// The note file walk and the shared open note file.
#include "find/engine/note_files.h"

#include <array>
#include <vector>

#include "find/engine/search_cancelled.h"
#include "platform/case_map.h"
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

// What the "*.pwi" pattern takes: a name ending in ".pwi", compared as the
// platform compares names (each unit through its upper-case mapping). Folders so
// named count too, as they do for the pattern.
bool IsNoteFileName(WideStringView name) {
  constexpr WideStringView extension = u".PWI";
  if (name.size() < extension.size()) return false;
  const WideStringView tail = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < extension.size(); ++i) {
    if (CharUpperUnit(tail[i]) != extension[i]) return false;
  }
  return true;
}

// An entry to walk into: one of the wanted attributes and no link.
bool IsWalkedFolder(DWORD attributes, DWORD wanted) {
  return (attributes & wanted) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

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

  // One enumeration serves both steps: the folder's notes in name order, then its
  // subfolders in name order, each walked depth first. A linked folder is not
  // walked: its real folder is, under its own path, so no folder is walked twice
  // and a link to a folder above cannot send the walk round in circles.
  std::vector<WideString> subfolders;
  {
    WIN32_FIND_DATAW data{};
    const WideString pattern = folder + u"*";
    FindHandle entries(pattern.c_str(), data);
    if (!entries.Found()) return;
    for (bool more = true; more; more = entries.Next(data)) {
      if (IsSearchCancelled()) return;
      const WideStringView name = WideView(data.cFileName);
      if (IsNoteFileName(name)) {
        WideString path = folder + WideString(name);
        if (FitsPath(path)) list.push_back(std::move(path));
      }
      if (intoSubfolders && IsWalkedFolder(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY)) {
        subfolders.push_back(WideString(name));
      }
    }
  }
  for (const WideString& name : subfolders) {
    const WideString subfolder = folder + name + u"\\";
    if (FitsPath(subfolder)) CollectNoteFiles(list, subfolder.c_str(), true);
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
    if (!IsWalkedFolder(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY)) continue;
    // The card's personal folder: the root entry followed by the personal folder's path.
    const WideString cardFolder = u"\\" + WideString(WideView(data.cFileName)) + personal;
    if (FitsPath(cardFolder)) CollectNoteFiles(list, cardFolder.c_str(), true);
  }
}
