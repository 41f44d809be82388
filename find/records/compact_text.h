// CompactText: an immutable-once-set UTF-16 text kept in one allocation of
// exactly its size (length, units, terminating zero) behind one pointer, or in
// nothing at all when empty. A find can bring a couple of hundred thousand
// results, each with three short texts; a WideString costs 32 bytes inline
// before its characters, this costs 8. Reading it gives a WideStringView (or a
// zero-terminated pointer); setting it replaces the whole text.
//
//   CompactText name = u"Lake, Ann";
//   DrawText(dc, name.c_str(), static_cast<int>(name.size()), ...);
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "platform/wide_string.h"

class CompactText {
 public:
  CompactText() = default;
  CompactText(WideStringView text) { Assign(text); }  // NOLINT: as a WideString converts
  CompactText(LPCWSTR text) : CompactText(WideView(text)) {}  // NOLINT
  CompactText(const WideString& text) : CompactText(WideStringView(text)) {}  // NOLINT
  CompactText(const CompactText& other) : CompactText(other.View()) {}
  CompactText(CompactText&&) noexcept = default;
  CompactText& operator=(const CompactText& other) {
    if (this != &other) Assign(other.View());
    return *this;
  }
  CompactText& operator=(CompactText&&) noexcept = default;
  CompactText& operator=(WideStringView text) {
    Assign(text);
    return *this;
  }
  CompactText& operator=(const WideString& text) { return *this = WideStringView(text); }
  CompactText& operator=(LPCWSTR text) { return *this = WideView(text); }

  WideStringView View() const { return units_ ? WideStringView(units_.get() + kLengthUnits, Length()) : WideStringView(); }
  operator WideStringView() const { return View(); }  // NOLINT: reads like the WideString it replaces
  // A copy, for the callers that keep a WideString of their own.
  operator WideString() const { return WideString(View()); }  // NOLINT
  // Zero-terminated; "" when empty.
  LPCWSTR c_str() const { return units_ ? units_.get() + kLengthUnits : u""; }
  const char16_t* data() const { return c_str(); }
  std::size_t size() const { return units_ ? Length() : 0; }
  bool empty() const { return !units_; }

  friend bool operator==(const CompactText& a, const CompactText& b) { return a.View() == b.View(); }
  friend bool operator==(const CompactText& a, WideStringView b) { return a.View() == b; }
  friend bool operator==(const CompactText& a, LPCWSTR b) { return a.View() == WideView(b); }
  friend bool operator==(const CompactText& a, const WideString& b) { return a.View() == WideStringView(b); }

 private:
  // The length is kept in the first two units of the allocation.
  static constexpr std::size_t kLengthUnits = 2;

  void Assign(WideStringView text);
  std::size_t Length() const;

  std::unique_ptr<char16_t[]> units_;
};

// For test failure messages: the text in UTF-8.
std::ostream& operator<<(std::ostream& out, const CompactText& text);
