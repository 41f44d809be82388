// The wire and file formats between processes of one device: the list of a
// process's top-level windows (run/windows-<pid>) and the fixed-size request
// and reply on its socket (run/windows-<pid>.sock). All integers are in host
// order (both ends run on the same machine).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/wide_string.h"

namespace quorix::windows::remote {

struct ListedWindow {
  std::uint64_t handle;
  WideString className;
  WideString title;
};

constexpr std::uint32_t kListMagic = 0x4C57584Fu;     // "OXWL"
constexpr std::uint32_t kRequestMagic = 0x52575851u;  // "QXWR"
constexpr std::size_t kMaxListedWindows = 256;
constexpr std::size_t kMaxNameUnits = 256;

enum class Operation : std::uint32_t { Post = 1, Send = 2, Foreground = 3, Alive = 4 };
enum class Status : std::uint32_t { Done = 0, NoWindow = 1, Refused = 2 };

struct Request {
  std::uint32_t magic;
  std::uint32_t operation;
  std::uint64_t handle;
  std::uint32_t message;
  std::uint32_t reserved;
  std::uint64_t wParam;
  std::int64_t lParam;
};

struct Reply {
  std::int64_t result;
  std::uint32_t status;
  std::uint32_t reserved;
};

std::filesystem::path ListFile(long pid);
std::filesystem::path SocketFile(long pid);

std::string EncodeList(const std::vector<ListedWindow>& windows);
// Nothing when the bytes are not a well-formed list.
std::optional<std::vector<ListedWindow>> DecodeList(const std::string& bytes);
// Reads a list file of at most a sane size.
std::optional<std::vector<ListedWindow>> ReadListFile(const std::filesystem::path& file);

}  // namespace quorix::windows::remote
