// CompactText: an immutable UTF-16 text kept in one allocation of exactly its
// size (a count of sharers, the length, the units and a terminating zero)
// behind one pointer, or in nothing at all when empty. Copies share the one
// allocation. A find can bring a couple of hundred thousand results, each with
// three short texts, one of them the label every result of its kind shows; a
// WideString costs 32 bytes inline before its characters and a copy of its
// own, this costs 8 and a shared label nothing more. Reading it gives a
// WideStringView (or a zero-terminated pointer); setting it replaces the whole
// text. Sharers may live on different threads.
//
//   CompactText name = u"Lake, Ann";
//   DrawText(dc, name.c_str(), static_cast<int>(name.size()), ...);
#pragma once

#include <atomic>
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
  CompactText(const CompactText& other) : block_(Share(other.block_.get())) {}
  CompactText(CompactText&&) noexcept = default;
  CompactText& operator=(const CompactText& other) {
    block_.reset(Share(other.block_.get()));
    return *this;
  }
  CompactText& operator=(CompactText&&) noexcept = default;
  CompactText& operator=(WideStringView text) {
    Assign(text);
    return *this;
  }
  CompactText& operator=(const WideString& text) { return *this = WideStringView(text); }
  CompactText& operator=(LPCWSTR text) { return *this = WideView(text); }

  WideStringView View() const { return block_ ? WideStringView(Units(), block_->length) : WideStringView(); }
  operator WideStringView() const { return View(); }  // NOLINT: reads like the WideString it replaces
  // A copy, for the callers that keep a WideString of their own.
  operator WideString() const { return WideString(View()); }  // NOLINT
  // Zero-terminated; "" when empty.
  LPCWSTR c_str() const { return block_ ? Units() : u""; }
  const char16_t* data() const { return c_str(); }
  std::size_t size() const { return block_ ? block_->length : 0; }
  bool empty() const { return !block_; }
  // Whether both share one allocation (copies of one another).
  bool SharesWith(const CompactText& other) const { return block_ == other.block_; }

  friend bool operator==(const CompactText& a, const CompactText& b) { return a.View() == b.View(); }
  friend bool operator==(const CompactText& a, WideStringView b) { return a.View() == b; }
  friend bool operator==(const CompactText& a, LPCWSTR b) { return a.View() == WideView(b); }
  friend bool operator==(const CompactText& a, const WideString& b) { return a.View() == WideStringView(b); }

 private:
  // The start of the allocation; the units follow it.
  struct Block {
    std::atomic<std::uint32_t> sharers;
    std::uint32_t length;
  };
  // Drops one sharer and frees the allocation with the last.
  struct Release {
    void operator()(Block* block) const noexcept;
  };

  static Block* Share(Block* block) noexcept;
  void Assign(WideStringView text);
  const char16_t* Units() const { return reinterpret_cast<const char16_t*>(block_.get() + 1); }

  std::unique_ptr<Block, Release> block_;
};

// For test failure messages: the text in UTF-8.
std::ostream& operator<<(std::ostream& out, const CompactText& text);
