// FormatTexts (see platform/text_format.h).
#include "platform/text_format.h"

// Copies the format, replacing each %s with the next argument and %% with one percent sign. A %s
// without an argument left vanishes, spare arguments are ignored, and other percent sequences stay
// as written.
WideString FormatTexts(WideStringView format, std::initializer_list<WideStringView> arguments) {
  WideString text;
  auto next = arguments.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size()) {
      if (format[i + 1] == u's') {
        if (next != arguments.end()) text += *next++;
        ++i;
        continue;
      }
      if (format[i + 1] == u'%') {
        text += u'%';
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  return text;
}
