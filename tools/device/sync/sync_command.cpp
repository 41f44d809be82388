// The sources and sync commands: argument checks, the lock, and the calls.
#include "sync_command.h"

#include <algorithm>
#include <iostream>

#include "platform/device_paths.h"
#include "sync_lock.h"
#include "sync_run.h"
#include "sync_sources.h"
#include "sync_watch.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

// Turns command arguments into calls on the source list and the sync run. Arguments and source
// names are checked before the lock is taken, so a usage error is reported without waiting for
// another sync. Removal and a plain sync hold the lock until they return; adding and listing take
// none. The pointer returned here points into the caller's vector and is valid only while that
// vector is unchanged, with nullptr for no match.
const SyncSource* FindSource(const std::vector<SyncSource>& sources, const std::string& name) {
  const auto found = std::find_if(sources.begin(), sources.end(), [&](const SyncSource& source) {
    return DeviceNamesEqual(Utf8ToWide(source.name), Utf8ToWide(name));
  });
  return found == sources.end() ? nullptr : &*found;
}

}  // namespace

void SourcesAddCommand(const Arguments& args, std::ostream& out) {
  const char* usage = "usage: quorix-device sources add PATH... [--as NAME]";
  std::vector<std::string> paths;
  std::string name;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--as") {
      if (i + 1 >= args.size()) throw UsageError(usage);
      // Takes the next argument whatever it looks like, and a later --as replaces an earlier one.
      // With a name, AddSources puts all the paths into one source; without, each path becomes its
      // own.
      name = args[++i];
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.empty()) throw UsageError(usage);
  for (const SyncSource& source : AddSources(paths, name)) {
    for (const std::string& path : source.paths) out << "added source " << source.name << ": " << path << "\n";
  }
  out << "run quorix-device sync to bring them in\n";
}

void SourcesListCommand(const Arguments& args, std::ostream& out) {
  if (!args.empty()) throw UsageError("usage: quorix-device sources list");
  for (const SyncSource& source : ReadSources()) {
    for (const std::string& path : source.paths) out << source.name << "\t" << path << "\n";
  }
}

void SourcesRemoveCommand(const Arguments& args, std::ostream& out) {
  if (args.size() != 1) throw UsageError("usage: quorix-device sources remove NAME");
  const std::vector<SyncSource> sources = ReadSources();
  const SyncSource* source = FindSource(sources, args[0]);
  if (!source) throw ToolError("no source named '" + args[0] + "' (see quorix-device sources list)");
  SyncLock lock(std::cerr);
  // The items go first: a removal killed half-way leaves the source, and the next sync brings it back whole.
  ForgetSourceItems(source->name, out);
  // Both calls get the stored spelling, not the typed one: the sync state matches source names
  // exactly in SQL, while FindSource uses the device's name comparison.
  ForgetSource(source->name);
  out << "removed source " << source->name << "\n";
}

void SyncCommand(const Arguments& args, std::ostream& out) {
  bool watch = false;
  std::vector<std::string> names;
  for (const std::string& arg : args) {
    if (arg == "--watch") {
      watch = true;
    } else if (arg.starts_with("-")) {
      throw UsageError("unknown option '" + arg + "'; usage: quorix-device sync [--watch] [NAME...]");
    } else {
      names.push_back(arg);
    }
  }
  const std::vector<SyncSource> all = ReadSources();
  if (all.empty()) throw ToolError("the device has no sources; add one with quorix-device sources add PATH");
  std::vector<SyncSource> chosen;
  for (const std::string& name : names) {
    const SyncSource* source = FindSource(all, name);
    if (!source) throw ToolError("no source named '" + name + "' (see quorix-device sources list)");
    chosen.push_back(*source);
  }
  if (names.empty()) chosen = all;
  if (watch) {
    // Called without the lock: flock treats each opening of the file separately, so a SyncLock
    // held here would block a second one even in this same process.
    WatchSources(chosen, out);
    return;
  }
  SyncLock lock(std::cerr);
  const SyncTotals totals = SyncSources(chosen, out, nullptr);
  // Thrown only after the whole run, so the files that could be read are already synced and
  // recorded.
  if (totals.filesFailed) throw ToolError(std::to_string(totals.filesFailed) + " files could not be synced (listed above)");
}

}  // namespace quorix::device_tool
