// The find tool's two search options and its search history: what the matchers
// look at (search type), whether they compare case-sensitively (match case),
// the text the search field starts with and the last ten texts searched for.
// They are kept in the find tool's registry key (AppRegistry): the options in
// section "Options", the history in section "Strings" as "String0" (the most
// recent) to "String9".
//
// One FindOptions object exists per process (GlobalFindOptions). Only the
// user-interface thread writes it; the search workers read the search type and
// match case while they match. Those two are atomic words, so a read never
// races a write of the options dialog; the dialog, once accepted, has the
// workers drop the levels they built under the old options.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "platform/types.h"
#include "platform/wide_string.h"

// Values of FindOptions::searchType.
constexpr DWORD SearchTypeFieldsAndNotes = 0;
constexpr DWORD SearchTypeFieldsOnly = 1;
constexpr DWORD SearchTypeNotesOnly = 2;

// The texts searched for, most recent first: at most ten, no two equal (compared
// unit by unit, case-sensitively), never an empty one.
class SearchHistory {
 public:
  static constexpr std::size_t MaxTexts = 10;

  // Puts text at the front: an equal entry moves there, and when the history is
  // full a new text pushes the oldest one out. An empty text is not kept.
  void Add(WideStringView text);
  // Appends a text read back from storage, behind the others. Returns false (and
  // keeps nothing) for an empty text, a text already present, or a full history.
  bool Append(WideStringView text);
  void Clear() { texts_.clear(); }

  bool Empty() const { return texts_.empty(); }
  std::size_t Size() const { return texts_.size(); }
  const WideString& operator[](std::size_t index) const { return texts_[index]; }
  const std::vector<WideString>& Texts() const { return texts_; }

 private:
  std::vector<WideString> texts_;
};

class AppRegistry;

// A 32-bit option that the search workers read while the user-interface thread
// may write it. Reads and writes are relaxed atomic operations: every search
// request reaches the workers through a posted message, which orders a change
// made before it; the word only has to be free of torn or racing accesses.
class SharedOption {
 public:
  constexpr SharedOption(DWORD value = 0) : value_(value) {}  // NOLINT: converts like the word it holds
  SharedOption(const SharedOption& other) : value_(other.Load()) {}
  SharedOption& operator=(const SharedOption& other) {
    Store(other.Load());
    return *this;
  }
  SharedOption& operator=(DWORD value) {
    Store(value);
    return *this;
  }
  operator DWORD() const { return Load(); }  // NOLINT: read like the word it holds

  DWORD Load() const { return value_.load(std::memory_order_relaxed); }
  void Store(DWORD value) { value_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<DWORD> value_;
};

struct FindOptions {
  SharedOption searchType = SearchTypeFieldsOnly;  // SearchType: 0 fields and notes, 1 fields only, 2 notes only
  SharedOption searchCase = 0;                     // SearchCase: non-zero compares case-sensitively
  WideString currentText;                   // the search field's first text and the last text searched
  SearchHistory history;                    // SearchHistory

  // A find was started with text: it becomes the current text and the front of
  // the history.
  void AddText(WideStringView text);
  // Empties the history in memory; the next Save removes the stored texts.
  void ClearHistory() { history.Clear(); }

  // Reads the options (defaults 1 and 0) and the history from the registry; the
  // history stops at the first missing or empty text. A history that is not
  // empty gives the current text its first entry.
  void Load(const AppRegistry& registry);
  // Writes both options, deletes the stored history and writes the history
  // again, entry by entry. Failures are ignored.
  void Save(const AppRegistry& registry) const;
};

// The process-wide options, made on first use and kept until exit. The program
// loads them during its static initialisation (LoadGlobalFindOptions), before
// its entry runs.
FindOptions& GlobalFindOptions();

// Load and Save of the process-wide options with the find tool's AppRegistry.
// LoadGlobalFindOptions returns true so that it can initialise a static.
bool LoadGlobalFindOptions();
void SaveGlobalFindOptions();
