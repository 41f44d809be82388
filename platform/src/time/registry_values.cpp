// Single-value registry reads and writes for the time and locale settings.
#include "time/registry_values.h"

#include <charconv>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "registry/change_stamp.h"

namespace quorix::settings {
namespace {

// Closes an open key on every path.
class KeyHandle {
 public:
  KeyHandle() = default;
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  ~KeyHandle() {
    if (key_) RegCloseKey(key_);
  }
  HKEY get() const { return key_; }

  LONG Open(HKEY root, LPCWSTR subKey, REGSAM access) {
    return Keep(RegOpenKeyExW(root, subKey, 0, access, &key_));
  }
  LONG Create(HKEY root, LPCWSTR subKey) {
    DWORD disposition = 0;
    return Keep(RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, &disposition));
  }

 private:
  // A failed open leaves no handle to close, whatever the call wrote.
  LONG Keep(LONG result) {
    if (result != ERROR_SUCCESS) key_ = nullptr;
    return result;
  }

  HKEY key_ = nullptr;
};

std::optional<RegistryBytes> ReadFromRegistry(HKEY root, LPCWSTR subKey, LPCWSTR valueName) {
  KeyHandle key;
  if (key.Open(root, subKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
  RegistryBytes value;
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), valueName, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  // Another writer may grow the value between the size query and the read.
  for (int attempt = 0; attempt < 4; ++attempt) {
    value.data.resize(size);
    const LONG result = RegQueryValueExW(key.get(), valueName, nullptr, &value.type, value.data.data(), &size);
    if (result == ERROR_SUCCESS) {
      value.data.resize(size);
      return value;
    }
    if (result != ERROR_MORE_DATA) return std::nullopt;
  }
  return std::nullopt;
}

// The values read, kept while the registry's change stamp stays the same:
// formatting a date reads the same few settings every time, and a search formats
// thousands of dates.
class ReadCache {
 public:
  std::optional<RegistryBytes> Read(HKEY root, LPCWSTR subKey, LPCWSTR valueName) {
    const std::optional<registry::ChangeStamp> stamp = registry::CurrentChangeStamp();
    if (!stamp) return ReadFromRegistry(root, subKey, valueName);
    Key key{root, WideString(WideView(subKey)), WideString(WideView(valueName))};
    {
      std::lock_guard lock(mutex_);
      if (stamp_ != stamp) {
        values_.clear();
        stamp_ = stamp;
      }
      if (auto found = values_.find(key); found != values_.end()) return found->second;
    }
    std::optional<RegistryBytes> value = ReadFromRegistry(root, subKey, valueName);
    std::lock_guard lock(mutex_);
    // Kept only when nothing changed while it was read.
    if (stamp_ == stamp && registry::CurrentChangeStamp() == stamp) values_.emplace(std::move(key), value);
    return value;
  }

 private:
  using Key = std::tuple<HKEY, WideString, WideString>;
  std::mutex mutex_;
  std::optional<registry::ChangeStamp> stamp_;
  std::map<Key, std::optional<RegistryBytes>> values_;
};

// Only the predefined roots name the same key for the life of the process; an
// opened key's handle may come back for another key after it is closed.
bool IsPredefinedRoot(HKEY root) {
  return root == HKEY_LOCAL_MACHINE || root == HKEY_CURRENT_USER || root == HKEY_CLASSES_ROOT;
}

ReadCache& SharedCache() {
  // Never destroyed: threads still running at exit may format dates.
  static ReadCache* cache = new ReadCache;
  return *cache;
}

// The values a thread has read while its settings were settled, kept from one
// settled stretch to the next while the registry's change stamp stays the
// same. Only its own thread uses it, so a lookup takes no lock and asks the
// registry nothing.
struct SettledValues {
  struct Key {
    HKEY root;
    WideString subKey;
    WideString valueName;
  };
  struct KeyView {
    HKEY root;
    WideStringView subKey;
    WideStringView valueName;
  };
  struct Less {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return std::tie(a.root, a.subKey, a.valueName) < std::tie(b.root, b.subKey, b.valueName);
    }
    // Mixed forms compare as views.
    static KeyView View(const Key& key) { return {key.root, key.subKey, key.valueName}; }
    bool operator()(const Key& a, const KeyView& b) const { return (*this)(View(a), b); }
    bool operator()(const KeyView& a, const Key& b) const { return (*this)(a, View(b)); }
  };

  int depth = 0;
  std::optional<registry::ChangeStamp> stamp;  // nothing: the registry could not be read, nothing is kept
  std::uint64_t generation = 0;                // counts the times values were dropped
  std::uint64_t stretches = 0;                 // counts the outermost stretches begun
  std::map<Key, std::optional<RegistryBytes>, Less> values;
};

SettledValues& ThreadSettledValues() {
  thread_local SettledValues settled;
  return settled;
}

}  // namespace

std::optional<RegistryBytes> ReadBytes(HKEY root, LPCWSTR subKey, LPCWSTR valueName) {
  if (!IsPredefinedRoot(root)) return ReadFromRegistry(root, subKey, valueName);
  SettledValues& settled = ThreadSettledValues();
  if (settled.depth == 0 || !settled.stamp) return SharedCache().Read(root, subKey, valueName);
  const SettledValues::KeyView view{root, WideView(subKey), WideView(valueName)};
  if (auto found = settled.values.find(view); found != settled.values.end()) return found->second;
  std::optional<RegistryBytes> value = SharedCache().Read(root, subKey, valueName);
  // Kept for the rest of the stretch even when the registry changed since it
  // began: the next stretch sees another stamp and reads again. Not keeping it
  // would send every later read of the stretch to the registry, one look-up
  // per date a search formats, whenever the dialog saved its history just
  // after a worker's request began.
  settled.values.emplace(SettledValues::Key{root, WideString(view.subKey), WideString(view.valueName)}, value);
  return value;
}

void SettleBegin() {
  SettledValues& settled = ThreadSettledValues();
  if (settled.depth++ > 0) return;
  ++settled.stretches;
  const std::optional<registry::ChangeStamp> stamp = registry::CurrentChangeStamp();
  if (stamp != settled.stamp || !stamp) {
    settled.values.clear();
    ++settled.generation;
  }
  settled.stamp = stamp;
}

void SettleEnd() {
  SettledValues& settled = ThreadSettledValues();
  if (settled.depth > 0) --settled.depth;
}

std::optional<SettledMark> CurrentSettledMark() {
  const SettledValues& settled = ThreadSettledValues();
  if (settled.depth == 0 || !settled.stamp) return std::nullopt;
  return SettledMark{settled.generation, settled.stretches};
}

namespace {

// The text of a string value, up to its first terminator.
std::optional<WideString> TextOf(const RegistryBytes& value) {
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return std::nullopt;
  WideString text(value.data.size() / sizeof(WCHAR), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<WCHAR>(value.data[2 * i] | (value.data[2 * i + 1] << 8));
  }
  if (const auto end = text.find(u'\0'); end != WideString::npos) text.resize(end);
  return text;
}

}  // namespace

std::optional<WideString> ReadText(HKEY root, LPCWSTR subKey, LPCWSTR valueName) {
  const auto value = ReadBytes(root, subKey, valueName);
  return value ? TextOf(*value) : std::nullopt;
}

std::optional<DWORD> ReadNumber(HKEY root, LPCWSTR subKey, LPCWSTR valueName) {
  const auto value = ReadBytes(root, subKey, valueName);
  if (!value) return std::nullopt;
  if (value->type == REG_DWORD) {
    if (value->data.size() != 4) return std::nullopt;
    return static_cast<DWORD>(value->data[0] | (value->data[1] << 8) | (value->data[2] << 16) |
                              (static_cast<DWORD>(value->data[3]) << 24));
  }
  const auto text = TextOf(*value);
  if (!text) return std::nullopt;
  std::string digits = WideToUtf8(*text);
  while (!digits.empty() && digits.back() == ' ') digits.pop_back();
  const char* first = digits.data();
  const char* last = digits.data() + digits.size();
  while (first < last && *first == ' ') ++first;
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    DWORD number = 0;
    const auto [end, error] = std::from_chars(first + 2, last, number, 16);
    if (error != std::errc() || end != last) return std::nullopt;
    return number;
  }
  long long number = 0;
  if (first < last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, number, 10);
  if (error != std::errc() || end != last || number < INT32_MIN || number > UINT32_MAX) return std::nullopt;
  return static_cast<DWORD>(number);
}

LONG WriteBytes(HKEY root, LPCWSTR subKey, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size) {
  KeyHandle key;
  if (const LONG result = key.Create(root, subKey); result != ERROR_SUCCESS) return result;
  return RegSetValueExW(key.get(), valueName, 0, type, data, size);
}

LONG DeleteValue(HKEY root, LPCWSTR subKey, LPCWSTR valueName) {
  KeyHandle key;
  if (const LONG result = key.Open(root, subKey, KEY_SET_VALUE); result != ERROR_SUCCESS) return result;
  return RegDeleteValueW(key.get(), valueName);
}

}  // namespace quorix::settings
