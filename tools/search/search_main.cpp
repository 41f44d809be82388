// quorix-search: the find tool's search from the command line. Parses the
// options, runs one find with the real engine on the device and prints the hits.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_folder.h"
#include "platform/device_stores.h"
#include "platform/kernel.h"
#include "platform/resources.h"
#include "result_lines.h"
#include "search_options.h"
#include "search_run.h"

namespace {

constexpr int ExitHits = 0;
constexpr int ExitNoHits = 1;
constexpr int ExitError = 2;
constexpr int ExitUnread = 3;

int Fail(const std::string& message) {
  std::cerr << "quorix-search: " << message << "\n";
  return ExitError;
}

// Frees the resource library on every path.
struct Library {
  HINSTANCE handle = LoadLibraryW(u"quorixres");
  ~Library() {
    if (handle) FreeLibrary(handle);
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace quorix::search_tool;
  // Rows go out through the C++ stream alone: no lock-step with C's stdio per row.
  std::ios::sync_with_stdio(false);
  std::string error;
  const std::optional<SearchOptions> options = ParseSearchOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) return Fail(error + "\n" + SearchUsage());
  if (options->help) {
    std::cout << SearchUsage();
    return ExitHits;
  }
  if (!options->device.empty()) ::setenv("QUORIX_DEVICE", options->device.c_str(), 1);
  const std::filesystem::path& folder = quorix::DeviceFolder();
  std::error_code ignored;
  if (!std::filesystem::exists(folder / "objectstore.db", ignored) && !std::filesystem::exists(folder / "registry.db", ignored)) {
    return Fail("no device in " + folder.string() + " (make one with quorix-device create)");
  }
  // A store that cannot be read would answer every search with nothing.
  if (const std::string problem = quorix::DeviceStoreProblem(); !problem.empty()) {
    return Fail("cannot read the device's store " + problem);
  }
  const Library resources;
  if (!resources.handle) return Fail("the resource library quorixres was not found beside the program");

  std::size_t rows = 0;
  ItemOriginReader origins;
  UnreadReport unread;
  // Rows are written a block at a time, not one write per row.
  constexpr std::size_t OutputBlock = 64 * 1024;
  std::string json;
  auto write = [](std::string_view block) { std::cout.write(block.data(), static_cast<std::streamsize>(block.size())); };
  ResultOutput output;
  if (options->json) {
    // The origins are read from the store on this thread.
    output.onResult = [&](std::unique_ptr<FindResult> result) {
      json += JsonLine(*result, origins);
      json += '\n';
      ++rows;
      if (json.size() >= OutputBlock) {
        write(json);
        json.clear();
      }
    };
  } else {
    output.writeRow = [](const FindResult& result, std::string& out) {
      AppendTextLine(result, out);
      out += '\n';
    };
    output.onRows = [&](std::string_view block, std::size_t count) {
      write(block);
      rows += count;
    };
  }
  const SearchStatus status = RunSearch(
      *options,
      [&](UINT id) {
        const auto* text = reinterpret_cast<LPCWSTR>(LoadStringW(resources.handle, id, nullptr, 0));
        return WideString(WideView(text));
      },
      output, unread);
  write(json);
  std::cout.flush();
  if (status == SearchStatus::StartFailed) return Fail("the search engine could not be started");
  if (status == SearchStatus::TimedOut) return Fail("the search did not finish");
  // The hits found are printed all the same; what was left out is said.
  const UnreadReport::Notice notice = unread.Tell();
  for (const std::string& line : notice.lines) std::cerr << "quorix-search: " << line << "\n";
  if (notice.storeUnreadable) return ExitError;
  if (unread.records != 0) return ExitUnread;
  return rows == 0 ? ExitNoHits : ExitHits;
}
