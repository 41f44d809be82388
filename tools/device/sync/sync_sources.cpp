// Reading and writing the list of sync sources in the device's registry.
#include "sync_sources.h"

#include <algorithm>
#include <filesystem>

#include "device_access.h"
#include "platform/device_paths.h"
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

std::vector<BYTE> MultiString(const std::vector<std::string>& texts) {
  std::vector<BYTE> bytes;
  auto unit = [&](char16_t c) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  };
  for (const std::string& text : texts) {
    for (char16_t c : Utf8ToWide(text)) unit(c);
    unit(0);
  }
  unit(0);
  return bytes;
}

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
  for (const SyncSource& source : added) key.Set({Utf8ToWide(source.name), REG_MULTI_SZ, MultiString(source.paths)});
  return added;
}

bool ForgetSource(const std::string& name) {
  RegistryKey key(ParseRegistryPath(SourcesKey), false);
  return key.exists() && key.Delete(Utf8ToWide(name));
}

}  // namespace quorix::device_tool
