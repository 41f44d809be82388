// The note file walk over a real device folder: a folder's own notes before its
// subfolders', depth first, only ".pwi" entries (a folder so named too), then the
// storage card's notes; and a shared note file that closes with its last holder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "find/engine/note_files.h"
#include "find/engine/search_cancelled.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "note_device.h"
#include "temp_device.h"

namespace {

void MakeFile(const std::filesystem::path& file) { notes_test::WriteHostFile(file, "note"); }

std::vector<std::string> Utf8(const NoteFileList& list) {
  std::vector<std::string> paths;
  for (const WideString& path : list) paths.push_back(WideToUtf8(path));
  return paths;
}

TEST(NoteWalk, PersonalTreeThenStorageCardInOrder) {
  quorix::testing::TempDevice device;
  const auto docs = device.fs() / "My Documents";
  MakeFile(docs / "b.pwi");
  MakeFile(docs / "a.pwi");
  MakeFile(docs / "Zeta.pwi");
  MakeFile(docs / "readme.txt");
  MakeFile(docs / "Alpha" / "Deep" / "d.pwi");
  MakeFile(docs / "Alpha" / "c.pwi");
  MakeFile(docs / "Beta" / "e.pwi");
  MakeFile(docs / "Box.pwi" / "f.PWI");  // a folder named like a note is listed and walked
  MakeFile(device.fs() / "Storage Card" / "My Documents" / "card.pwi");
  MakeFile(device.fs() / "Storage Card" / "loose.pwi");  // outside the card's personal folder
  MakeFile(device.fs() / "Windows" / "w.pwi");           // a root folder without a personal folder
  MakeFile(device.fs() / "Archive" / "My Documents" / "old.pwi");  // any root folder's personal folder counts

  NoteFileList list;
  CollectAllNoteFiles(list);
  const std::vector<std::string> expected = {
      "\\My Documents\\a.pwi",
      "\\My Documents\\b.pwi",
      "\\My Documents\\Box.pwi",
      "\\My Documents\\Zeta.pwi",
      "\\My Documents\\Alpha\\c.pwi",
      "\\My Documents\\Alpha\\Deep\\d.pwi",
      "\\My Documents\\Beta\\e.pwi",
      "\\My Documents\\Box.pwi\\f.PWI",
      "\\Archive\\My Documents\\old.pwi",
      "\\Storage Card\\My Documents\\card.pwi",
  };
  EXPECT_EQ(Utf8(list), expected);
}

// Links on the device: one to the folder itself, one to a sibling, a root entry
// that leads back to the root, and one that leads out of the device. Each real
// folder is walked once, under its own path, and nothing outside is reached.
TEST(NoteWalk, LinkedFoldersAreNotWalkedAgain) {
  quorix::testing::TempDevice device;
  const auto docs = device.fs() / "My Documents";
  MakeFile(docs / "a.pwi");
  MakeFile(docs / "Sub" / "b.pwi");
  MakeFile(device.fs() / "Storage Card" / "My Documents" / "card.pwi");
  const auto outside = device.path() / "outside";
  MakeFile(outside / "My Documents" / "secret.pwi");
  std::filesystem::create_directory_symlink(docs, docs / "Itself");
  std::filesystem::create_directory_symlink(docs / "Sub", docs / "Also Sub");
  std::filesystem::create_directory_symlink(device.fs(), device.fs() / "Alias");
  std::filesystem::create_directory_symlink(outside, device.fs() / "Away");
  std::filesystem::create_directory_symlink(outside, docs / "Away");

  NoteFileList list;
  CollectAllNoteFiles(list);
  const std::vector<std::string> expected = {
      "\\My Documents\\a.pwi",
      "\\My Documents\\Sub\\b.pwi",
      "\\Storage Card\\My Documents\\card.pwi",
  };
  EXPECT_EQ(Utf8(list), expected) << list.size() << " notes found";
}

TEST(NoteWalk, WithoutSubfoldersMissingFolderAndCancel) {
  quorix::testing::TempDevice device;
  const auto docs = device.fs() / "My Documents";
  MakeFile(docs / "a.pwi");
  MakeFile(docs / "Sub" / "b.pwi");

  NoteFileList list;
  CollectNoteFiles(list, u"\\My Documents\\", false);
  EXPECT_EQ(Utf8(list), std::vector<std::string>{"\\My Documents\\a.pwi"});

  list.clear();
  CollectNoteFiles(list, u"\\Nowhere\\", true);
  CollectNoteFiles(list, nullptr, true);
  EXPECT_TRUE(list.empty());

  SetSearchCancelled(true);
  CollectNoteFiles(list, u"\\My Documents\\", true);
  SetSearchCancelled(false);
  EXPECT_TRUE(list.empty());
}

TEST(NoteWalk, SharedFileClosesWithItsLastHolder) {
  quorix::testing::TempDevice device;
  MakeFile(device.fs() / "My Documents" / "a.pwi");
  const auto open = [] {
    return CreateFileW(u"\\My Documents\\a.pwi", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const auto openForWriting = [] {
    return CreateFileW(u"\\My Documents\\a.pwi", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  auto first = std::make_shared<SharedFile>(open());
  ASSERT_NE(first->Handle(), INVALID_HANDLE_VALUE);
  auto second = first;
  first.reset();
  EXPECT_EQ(openForWriting(), INVALID_HANDLE_VALUE);  // still held by the second holder
  second.reset();
  HANDLE writer = openForWriting();
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

  SharedFile failed(INVALID_HANDLE_VALUE);  // destroying it must do no harm
  EXPECT_EQ(failed.Handle(), INVALID_HANDLE_VALUE);
}

}  // namespace
