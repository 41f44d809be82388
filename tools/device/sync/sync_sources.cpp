// Reading and writing the list of sync sources in the device's registry.
#include "sync_sources.h"

#include <algorithm>
#include <filesystem>

#include "device_access.h"
#include "platform/device_paths.h"
#include "registry_text.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

namespace fs = std::filesystem;

const char* const SourcesKey = "HKEY_CURRENT_USER\\Software\\Halvern\\Quorix Sync\\Sources";

// A source's name becomes a folder of the device, so it must be a valid name there.
void CheckSourceName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 64 ||
      name.find_first_of("\\/:*?\"<>|") != std::string::npos ||
      std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20; }) || name.back() == ' ' ||
      name.back() == '.') {
    throw ToolError("'" + name + "' cannot name a source: give a name of up to 64 characters without \\ / : * ? \" < > | (--as NAME)");
  }
}

// The paths of a source's value. Lenient on purpose, unlike the registry text's
// reading of a multi-string: a value edited by hand still names its paths, where
// an empty list would make a sync take every file of the source as deleted.
std::vector<std::string> Texts(const std::vector<BYTE>& bytes) {
  std::vector<std::string> texts;
  WideString text;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const char16_t c = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
    if (c != 0) {
      text += c;
    } else if (!text.empty()) {
      texts.push_back(WideToUtf8(text));
      text.clear();
    }
  }
  if (!text.empty()) texts.push_back(WideToUtf8(text));
  return texts;
}

}  // namespace

std::vector<SyncSource> ReadSources() {
  std::vector<SyncSource> sources;
  RegistryKey key(ParseRegistryPath(SourcesKey), false);
  if (!key.exists()) return sources;
  for (const RegistryValue& value : key.Values()) {
    if (value.type == REG_MULTI_SZ && !value.name.empty()) sources.push_back({WideToUtf8(value.name), Texts(value.data)});
  }
  std::sort(sources.begin(), sources.end(), [](const SyncSource& a, const SyncSource& b) { return a.name < b.name; });
  return sources;
}

std::vector<SyncSource> AddSources(const std::vector<std::string>& paths, const std::string& name) {
  std::vector<SyncSource> added;
  for (const std::string& path : paths) {
    std::error_code error;
    if (!fs::exists(path, error)) throw ToolError("no such file or folder: " + path);
    std::string absolute = fs::absolute(path).lexically_normal().string();
    while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    if (!name.empty() && !added.empty()) {
      added.front().paths.push_back(absolute);
    } else {
      added.push_back({name.empty() ? fs::path(absolute).filename().string() : name, {absolute}});
    }
  }
  const std::vector<SyncSource> existing = ReadSources();
  for (std::size_t i = 0; i < added.size(); ++i) {
    const SyncSource& source = added[i];
    CheckSourceName(source.name);
    auto same = [&](const SyncSource& other) { return DeviceNamesEqual(Utf8ToWide(other.name), Utf8ToWide(source.name)); };
    if (std::any_of(existing.begin(), existing.end(), same) || std::any_of(added.begin(), added.begin() + i, same)) {
      throw ToolError("a source named '" + source.name + "' exists already; name this one with --as NAME");
    }
  }
  RegistryKey key(ParseRegistryPath(SourcesKey), true);
  for (const SyncSource& source : added) {
    std::vector<WideString> paths;
    for (const std::string& path : source.paths) paths.push_back(Utf8ToWide(path));
    key.Set({Utf8ToWide(source.name), REG_MULTI_SZ, Utf16Bytes(paths, true)});
  }
  return added;
}

bool IsHiddenEntry(const std::filesystem::path& entry) { return entry.filename().string().starts_with("."); }

bool ForgetSource(const std::string& name) {
  RegistryKey key(ParseRegistryPath(SourcesKey), false);
  return key.exists() && key.Delete(Utf8ToWide(name));
}

}  // namespace quorix::device_tool
