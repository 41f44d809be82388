// The find tool's two search options and its search history: what the matchers
// look at (search type), whether they compare case-sensitively (match case),
// the text the search field starts with and the last ten texts searched for.
//
// One FindOptions object exists per process (GlobalFindOptions). The user-interface
// thread writes it; the search workers read the search type and match case while
// they match, without a lock. That is safe because the options can only change
// while no find runs (the options dialog cannot open then), and every find reaches
// the workers through a posted message, which orders the writes before the reads.
#pragma once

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

struct FindOptions {
  DWORD searchType = SearchTypeFieldsOnly;  // SearchType: 0 fields and notes, 1 fields only, 2 notes only
  DWORD searchCase = 0;                     // SearchCase: non-zero compares case-sensitively
  WideString currentText;                   // the search field's first text and the last text searched
  SearchHistory history;                    // SearchHistory

  // A find was started with text: it becomes the current text and the front of
  // the history.
  void AddText(WideStringView text);
  void ClearHistory() { history.Clear(); }
};

// The process-wide options, made on first use (at the latest during static
// initialisation of the program that loads them) and kept until exit.
FindOptions& GlobalFindOptions();
