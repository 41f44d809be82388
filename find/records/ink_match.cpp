// MatchInkText: the ink converter's text of a note or notes blob, searched with
// the matchers' case rule; plain ASCII text is searched without converting it.
#include "find/records/ink_match.h"

#include <memory>

#include "find/records/text_match.h"
#include "platform/heap.h"
#include "platform/ink.h"

namespace {

struct TaskMemFreeDeleter {
  void operator()(WCHAR* text) const { CoTaskMemFree(text); }
};

}  // namespace

bool MatchInkText(const BYTE* data, DWORD byteCount, WideStringView searchText) {
  // Plain ASCII text, most notes, is searched as it lies, without a conversion.
  if (data) {
    if (const auto ascii = quorix::PlainAsciiInkText(std::span<const BYTE>(data, byteCount)))
      return ascii->empty() ? searchText.empty() : AsciiTextContains(*ascii, searchText);
  }
  LPWSTR converted = nullptr;
  InkToString(byteCount, data, &converted);
  std::unique_ptr<WCHAR, TaskMemFreeDeleter> text(converted);
  if (!text) return false;
  const WideStringView view = WideView(text.get());
  // An empty text holds only the empty search text, whatever the case rule.
  return view.empty() ? searchText.empty() : TextContains(view, searchText);
}
