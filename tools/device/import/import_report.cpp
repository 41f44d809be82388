// Gathering and printing what an import did (see import_report.h).
#include "import_report.h"

namespace quorix::device_tool {
namespace {

// Totals and messages from several files end up in one printed report. Parsed counts a file and
// takes over what its parse left out, Written adds what the store took or refused, and Failed
// notes a file with the reason it gave nothing. Items skipped in parsing and items refused by the
// store share one list, so Print shows both under the same heading, in the order of the calls.
const char* KindWord(PimKind kind) {
  switch (kind) {
    case PimKind::Appointments: return "appointments";
    case PimKind::Contacts: return "contacts";
    case PimKind::Tasks: return "tasks";
    case PimKind::Categories: return "categories";
  }
  return "";
}

}  // namespace

void ImportReport::Failed(const std::string& path, const std::string& reason) { failures_.emplace_back(path, reason); }

void ImportReport::Parsed(const std::string& path, const ParsedFile& parsed) {
  ++filesRead_;
  for (const ImportMessage& message : parsed.skipped) skipped_.emplace_back(path, message);
  for (const ImportMessage& message : parsed.notices) notices_.emplace_back(path, message);
  // Skipped items already explain an empty result, so only a file with neither items nor skipped
  // ones is listed here. It still counts in filesRead_.
  if (parsed.items.empty() && parsed.skipped.empty()) Failed(path, "no events, tasks or contacts in the file");
}

void ImportReport::Written(const std::string& path, const FileOutcome& outcome) {
  // With 3 contacts added and 2 updated, imported_ holds 5 for contacts while added_ grows by 3
  // and updated_ by 2, so imported() equals added_ plus updated_.
  for (const auto& [kind, count] : outcome.added) imported_[kind] += count, added_ += count;
  for (const auto& [kind, count] : outcome.updated) imported_[kind] += count, updated_ += count;
  removed_ += outcome.removed;
  for (const ImportMessage& message : outcome.refused) skipped_.emplace_back(path, message);
  refused_ += static_cast<int>(outcome.refused.size());
}

int ImportReport::imported() const {
  int count = 0;
  for (const auto& [kind, number] : imported_) count += number;
  return count;
}

void ImportReport::Print(std::ostream& out) const {
  std::string kinds;
  for (const auto& [kind, number] : imported_) kinds += (kinds.empty() ? "" : ", ") + std::to_string(number) + " " + KindWord(kind);
  out << "imported " << imported() << " items" << (kinds.empty() ? "" : " (" + kinds + ")") << " from " << filesRead_
      << (filesRead_ == 1 ? " file" : " files") << ": " << added_ << " new, " << updated_ << " updated";
  if (removed_) out << ", " << removed_ << " earlier occurrences removed";
  out << "\n";
  // Written put the refused items in skipped_ too, so they are named in the skipped list and
  // counted there again.
  if (refused_) {
    out << "a database reached its limit of 65,535 records: " << refused_ << " items were not imported (listed below)\n";
  }
  if (!notices_.empty()) {
    out << "taken in another form (" << notices_.size() << "):\n";
    for (const auto& [path, message] : notices_) out << "  " << path << ": " << message.item << ": " << message.text << "\n";
  }
  if (!skipped_.empty()) {
    out << "skipped " << skipped_.size() << " items:\n";
    for (const auto& [path, message] : skipped_) out << "  " << path << ": " << message.item << ": " << message.text << "\n";
  }
  if (!failures_.empty()) {
    out << "files not imported (" << failures_.size() << "):\n";
    for (const auto& [path, reason] : failures_) out << "  " << path << ": " << reason << "\n";
  }
  out.flush();
}

}  // namespace quorix::device_tool
