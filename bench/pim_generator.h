// Data for the benchmarks: fills the device in use with large contacts, tasks
// and appointments databases and with note files, each item made from a few
// short word lists so that a search text hits a known share of the items; and
// writes the same items as one .vcf or .ics file per item (notes as text
// files), so that a plain text search tool can be timed over the same data.
// The databases are written in one object store batch, so a full database
// takes seconds.
//
// Every appointment whose number is a multiple of kSeriesEvery repeats (ten
// occurrences a week apart) and has kChangedOccurrences changed occurrences
// whose subject names another person.
#pragma once

#include <filesystem>

namespace bench {

// The largest database the store holds.
inline constexpr int kFullDatabase = 65535;
// Note files of a full device.
inline constexpr int kFullNotes = 5000;

// Every item carries one of this many first names, in turn; no other text of
// an item contains one of them.
inline constexpr int kFirstNameCount = 8;
inline constexpr int kSeriesEvery = 16;
inline constexpr int kChangedOccurrences = 2;

// Creates "Contacts Database", "Tasks Database" and "Appointments Database" in
// the current device with `count` records each. False (with a message on
// stderr) when the store refused.
bool WritePimDatabases(int count);

// Writes `count` note files into the device's personal folder. False (with a
// message on stderr) when a file could not be written.
bool WriteNotes(int count);

// Writes the items of WritePimDatabases(count) and WriteNotes(notes) into
// folder, one file per item: contact-N.vcf, task-N.ics, appointment-N.ics
// (a series with its changed occurrences as further events), note-N.txt.
bool ExportItems(int count, int notes, const std::filesystem::path& folder);

}  // namespace bench
