// Files from real programs and files made to find edges, imported with
// quorix-device and found with quorix-search: nothing is lost or changed
// without a line in the report, hostile files are refused with a reason, and
// what cannot be read in a folder is named.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "import/import_parse.h"
#include "import_device_test.h"

namespace {

namespace fs = std::filesystem;
using import_test::ToolRun;
using ImportFaultsTest = import_test::ImportDeviceTest;

// The build has to define QUORIX_IMPORT_FAULTS as the folder of the files named below.
const fs::path Faults = QUORIX_IMPORT_FAULTS;

// One step of a sequence on a shared device: the files to import, then a search and the exact rows
// it must print.
struct FaultCase {
  const char* what;
  std::vector<std::string> files;   // imported one after the other (none: an earlier row imported them)
  // Passed on as they stand, so a row can choose where to search with --type. The rows printed
  // still show name and telephone, not the note that matched.
  std::vector<std::string> search;  // quorix-search's arguments
  std::vector<std::string> rows;    // the rows it prints
  std::string report;               // a text the last import prints ("" for none)
};

// The whole table runs on one device, so its order matters: no-name.vcf brings two contacts, one
// found by its own row and the other by the next, which imports nothing. Each search must
// therefore pick out its items among all those imported before.
TEST_F(ImportFaultsTest, ItemsComeInWholeAndEveryChangeIsReported) {
  const FaultCase cases[] = {
      {"an invitation's update of one occurrence keeps the series it belongs to",
       {"invitation-series.ics", "invitation-update.ics"},
       {"Planning"},
       {"Appointment\tPlanning round\t2024-05-06  10:00\t2024-05-06 10:00",
        "Appointment\tPlanning round moved\t2024-05-21  15:00\t2024-05-21 15:00"},
       "VEVENT 'Planning round moved': a changed occurrence (RECURRENCE-ID 20240520T080000Z) without its series in "
       "the file: stored as an appointment of its own"},
      {"BEGIN:vCard is a vCard in any case", {"lowercase-begin.vcf"}, {"Lena"},
       {"Contact\tLena Lowercase\t+49 40 111222\t"}, "1 new"},
      {"a card of an e-mail address alone is filed as the address", {"no-name.vcf"}, {"only.mail"},
       {"Contact\tonly.mail@example.org\tonly.mail@example.org\t"}, "2 new"},
      {"a card of a telephone alone is filed as the number", {}, {"7700"},
       {"Contact\t+44 7700 900123\t+44 7700 900123\t"}, ""},
      {"an 8-bit value with CHARSET=ISO-8859-1 is decoded once", {"eight-bit-charset.vcf"}, {"Müller"},
       {"Contact\tHans Müller\t+49 89 4444\t"}, "2 new"},
      {"CHARSET=WINDOWS-1252 gives curly quotes and the euro sign", {}, {"--type", "notes", "“Kaffee” kostet 3 €"},
       {"Contact\tHans Müller\t+49 89 4444\t"}, ""},
      {"8-bit text without a charset is read as Windows-1252", {}, {"--type", "both", "5 € „Sonder“"},
       {"Contact\tDoris Gräf\t\t"}, ""},
      {"a tel: URI keeps its extension", {"tel-extension.vcf"}, {"Erik"},
       {"Contact\tExtension Erik\t+1-555-555-0100 ext. 102\t"}, ""},
      {"two cards without UID, alike in name, telephone and e-mail, stay two", {"twins-without-uid.vcf"}, {"Twin"},
       {"Contact\tSam Twin\t+1 555 0199\t", "Contact\tSam Twin\t+1 555 0199\t"}, "2 new, 0 updated"},
      {"a vCard 2.1 AGENT keeps the card it is in", {"agent-2.1.vcf"}, {"Bettina"},
       {"Contact\tBettina Boss\t+1-213-555-9999\t"},
       "vCard 'Fred Friday': the AGENT (a card inside the card) of vCard 1: stored as a contact of its own"},
      {"the AGENT is a contact of its own", {}, {"Fred"}, {"Contact\tFred Friday\t+1-213-555-1234\t"}, ""},
      {"CR CR LF line ends split no quoted-printable value", {"cr-cr-lf.vcf"}, {"--type", "both", "second floor"},
       {"Contact\tCarla Carriage\t+39 06 5555\t"}, "1 new"},
  };
  for (const FaultCase& c : cases) {
    // Starts empty for each case. A case without files keeps it so, and must have "" as its
    // report: find("") succeeds in an empty output, while another text would not be found.
    ToolRun import;
    for (const std::string& file : c.files) {
      import = Device({"import", (Faults / file).string()});
      EXPECT_EQ(import.status, 0) << c.what << ": " << file << "\n" << import.out << import.err;
      // The vCard library's warnings would land on the user's terminal.
      EXPECT_EQ(import.err, "") << c.what << ": " << file;
    }
    // Looks at the last import only: for the invitation, the report of the update and not that of
    // the series before it.
    EXPECT_NE(import.out.find(c.report), std::string::npos) << c.what << "\n" << import.out;
    EXPECT_EQ(Rows(c.search), c.rows) << c.what;
  }
}

// Each file is given alone and must end the import with status 1 and a reason in the report.
TEST_F(ImportFaultsTest, HostileFilesAreRefusedWithTheirReason) {
  const fs::path nested = device_.path() / "nested.ics";
  {
    // The inner block closes the stream, so the file is completely written before the import opens
    // it.
    std::ofstream out(nested, std::ios::binary);
    out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    // 300,000 lines of 14 bytes make about 4.2 MB, far below the size bound, so it is the nesting
    // that gets this file refused.
    for (int i = 0; i < 300000; ++i) out << "BEGIN:VEVENT\r\n";
  }
  // Sparse: the size is checked before anything is read.
  const fs::path huge = device_.path() / "huge.ics";
  // resize_file needs an existing file, so an empty one is made first.
  std::ofstream(huge).close();
  // One byte over the bound is the smallest size to be refused: 268435456 + 1 gives the 268435457
  // expected in the reason.
  fs::resize_file(huge, quorix::device_tool::MaxImportBytes + 1);

  struct Case {
    const char* what;
    fs::path file;
    std::string reason;
  };
  const Case cases[] = {
      {"300,000 nested components", nested, "nested.ics: components nested more than 16 deep (BEGIN: lines without their END:): not read"},
      {"a file larger than the bound", huge, "huge.ics: larger than 256 MiB (268435457 bytes): not read"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Device({"import", c.file.string()});
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << c.what << "\n" << run.out;
  }
}

// One readable calendar lies among entries that cannot be read; the import must store the one and
// name the others.
TEST_F(ImportFaultsTest, WhatCannotBeReadGetsAReportLine) {
  const fs::path folder = device_.path() / "calendars";
  fs::create_directories(folder / "locked");
  fs::copy_file(Faults / "invitation-series.ics", folder / "series.ics");
  // Nothing ever writes to this pipe, so opening it for reading in the usual blocking way would
  // hang the import and this test.
  ASSERT_EQ(mkfifo((folder / "pipe.ics").c_str(), 0600), 0);
  // gone.ics is never created, which leaves the link without a target.
  fs::create_symlink(folder / "gone.ics", folder / "dangling.vcf");
  fs::create_directory_symlink(folder / "locked", folder / "linked");
  // This second pipe is named on the command line, the first is met while going through the
  // folder: both ways must report it.
  const fs::path pipe = device_.path() / "given.ics";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::permissions(folder / "locked", fs::perms::none);
  // The superuser reads any folder: that line cannot be made then.
  const bool lockable = access((folder / "locked").c_str(), R_OK) != 0;

  const ToolRun run = Device({"import", folder.string(), pipe.string()});
  // Gives the folder its permissions back as soon as the import has ended, so that it can be
  // listed and removed again.
  fs::permissions(folder / "locked", fs::perms::owner_all);
  // Unlike a refused file given alone, unreadable entries beside an imported file leave the status
  // at 0.
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // "from 1 file" also checks that pipes and links are not counted as files imported.
  std::vector<std::string> lines = {
      "imported 1 items (1 appointments) from 1 file",
      pipe.string() + ": a named pipe, not a file: not read",
      (folder / "pipe.ics").string() + ": a named pipe, not a file: not read",
      (folder / "dangling.vcf").string() + ": a link to nothing (" + (folder / "gone.ics").string() + "): not read",
      (folder / "linked").string() + ": a link to a folder: not followed",
  };
  if (lockable) lines.push_back((folder / "locked").string() + ": cannot read the folder: Permission denied");
  // Each line is looked up by itself, so the order of the report is left open.
  for (const std::string& line : lines) EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

}  // namespace
