// FixedLayoutString: a UTF-16 text kept as exactly three pointers (first unit, one
// past the last unit where a terminating zero is stored, end of the storage), the
// string layout the suite's editor component expects inside a NoteFileInfo. The
// storage always comes from the heap; an empty text has its own small storage
// holding just the zero.
#pragma once

#include "platform/types.h"
#include "platform/wide_string.h"

class FixedLayoutString {
 public:
  FixedLayoutString() { Assign({}); }
  explicit FixedLayoutString(WideStringView text) { Assign(text); }
  FixedLayoutString(const FixedLayoutString& other) { Assign(other.View()); }
  FixedLayoutString& operator=(const FixedLayoutString& other);
  FixedLayoutString& operator=(WideStringView text);
  ~FixedLayoutString();

  void Assign(WideStringView text);
  WideStringView View() const { return {first_, static_cast<std::size_t>(last_ - first_)}; }
  LPCWSTR c_str() const { return first_; }
  std::size_t Length() const { return static_cast<std::size_t>(last_ - first_); }
  bool Empty() const { return first_ == last_; }
  WideString ToWideString() const { return WideString(View()); }

 private:
  WCHAR* first_ = nullptr;
  WCHAR* last_ = nullptr;
  WCHAR* end_ = nullptr;
};

inline bool operator==(const FixedLayoutString& a, WideStringView b) { return a.View() == b; }
