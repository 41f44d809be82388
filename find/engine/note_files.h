// The notes worker's file list: the paths of every note file under the personal
// folder tree and then under each storage card's personal folder, collected once
// when the worker starts, and SharedFile, the open note file that note hits share.
#pragma once

#include <vector>

#include "platform/types.h"
#include "platform/unique_handle.h"
#include "platform/wide_string.h"

// Full paths of the note files, in the order the walk finds them. Hits point at
// these strings, so the list must not change while hits exist.
using NoteFileList = std::vector<WideString>;

// Appends the "*.pwi" entries of folder (a path ending with a backslash) in
// enumeration order, then, with intoSubfolders, walks each subfolder depth first.
// Linked folders (FILE_ATTRIBUTE_REPARSE_POINT) are not walked into.
// Returns at once whenever SearchCancelled is set at one of its checks. A folder
// that does not exist adds nothing.
void CollectNoteFiles(NoteFileList& list, LPCWSTR folder, bool intoSubfolders);

// The whole walk of the notes worker: the personal folder's tree, then for each
// root folder that is a folder or a storage card (the temporary attribute), the
// tree of its personal folder ("\<root>\My Documents\").
// Finds nothing when the platform reports no personal folder.
void CollectAllNoteFiles(NoteFileList& list);

// One open note file, closed when the last hit sharing it is gone. It may hold
// INVALID_HANDLE_VALUE when the open failed; nothing is closed then.
class SharedFile {
 public:
  explicit SharedFile(HANDLE handle) : handle_(handle) {}

  HANDLE Handle() const { return handle_.Get(); }
  bool IsOpen() const { return handle_.Valid(); }
  // A later open of the same note, for a holder whose first open failed.
  void Replace(HANDLE handle) { handle_.Reset(handle); }

 private:
  UniqueHandle handle_;
};
