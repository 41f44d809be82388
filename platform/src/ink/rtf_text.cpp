// A small RTF reader that keeps only the text.
#include "ink/rtf_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ink/text_decoding.h"

namespace quorix::ink {
namespace {

// Destinations whose content is never text of the note.
constexpr std::array<std::string_view, 44> kSkippedDestinations = {
    "fonttbl",  "colortbl",  "stylesheet", "info",      "pict",      "object",           "header",
    "headerl",  "headerr",   "headerf",    "footer",    "footerl",   "footerr",          "footerf",
    "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping",
    "latentstyles", "datastore", "fldinst", "filetbl", "revtbl",  "pgdsctbl",  "author",
    "operator", "title",     "subject",    "keywords",  "comment",   "doccomm",          "nonshppict",
    "shpinst",  "sp",        "sn",         "sv",        "listpicture", "ftnsep",         "ftnsepc",
    "aftnsep",  "aftnsepc"};

// A word of 32 letters is still read; a 33rd makes the whole read fail.
constexpr std::size_t kMaxControlWord = 32;

// The state that braces scope: "{" copies it and "}" brings the outer values back.
struct Group {
  bool skipped = false;     // inside a destination whose text is dropped
  int fallbackUnits = 1;    // \ucN: characters that follow \uN for readers without Unicode
};

// Reads its input once from front to back; the position and the collected text are not reset, so
// each text needs its own reader.
class RtfReader {
 public:
  explicit RtfReader(std::span<const BYTE> bytes) : in_(bytes) {}

  // Returns nothing for malformed input, but groups still open at the end are accepted and the
  // text so far is kept.
  std::optional<WideString> Read() {
    groups_.push_back(Group{});
    while (at_ < in_.size()) {
      const BYTE c = in_[at_++];
      switch (c) {
        case '{':
          // The copy makes nested groups inherit `skipped`, so everything inside a dropped
          // destination is dropped too.
          groups_.push_back(groups_.back());
          groupStart_ = true;
          // Leaves the switch without reaching the reset below, so groupStart_ holds for exactly
          // the next token.
          continue;
        case '}':
          // The bottom group must stay, since Emit and ControlWord read groups_.back().
          if (groups_.size() <= 1) return std::nullopt;  // closes more than it opened
          groups_.pop_back();
          pendingFallback_ = 0;
          break;
        case '\\':
          if (!ControlSequence()) return std::nullopt;
          break;
        case '\r':
        case '\n':
          // Raw line breaks only lay out the RTF source; breaks in the text come from control
          // words or an escaped line break.
          break;
        default:
          Emit(FromWindows1252(c));
          break;
      }
      groupStart_ = false;
    }
    return text_;
  }

 private:
  // After "\": a control word with its optional number, or a control symbol.
  bool ControlSequence() {
    // A backslash as the last byte has nothing to introduce, and the read fails.
    if (at_ >= in_.size()) return false;
    const BYTE c = in_[at_];
    if (!IsLetter(c)) {
      ++at_;
      return ControlSymbol(c);
    }
    std::string word;
    while (at_ < in_.size() && IsLetter(in_[at_])) {
      if (word.size() >= kMaxControlWord) return false;
      word.push_back(static_cast<char>(in_[at_++]));
    }
    bool hasNumber = false;
    long number = 0;
    bool negative = false;
    if (at_ < in_.size() && in_[at_] == '-') negative = true, ++at_;
    while (at_ < in_.size() && in_[at_] >= '0' && in_[at_] <= '9') {
      hasNumber = true;
      if (number < 1'000'000'000) number = number * 10 + (in_[at_] - '0');
      ++at_;
    }
    if (negative && !hasNumber) return false;
    if (negative) number = -number;
    // Only one space is taken: in "\tab  x" the second space is text.
    if (at_ < in_.size() && in_[at_] == ' ') ++at_;  // the delimiting space belongs to the word
    ControlWord(word, hasNumber ? number : 1, hasNumber);
    return true;
  }

  bool ControlSymbol(BYTE c) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Emit(c);
        return true;
      case '~':
        Emit(0x00A0);
        return true;
      case '_':
        Emit(0x2011);
        return true;
      case '-':
        SkipFallback();  // an optional hyphen shows nothing
        return true;
      case '*':
        // Only as the first thing in a group does "\*" drop it: "{\*\foo abc}" gives no text.
        if (groupStart_) groups_.back().skipped = true;  // an ignorable destination
        return true;
      case '\'': {
        if (at_ + 2 > in_.size()) return false;
        const int high = HexValue(in_[at_]), low = HexValue(in_[at_ + 1]);
        if (high < 0 || low < 0) return false;
        at_ += 2;
        // "\'e9" is 14 * 16 + 9 = 233, the Windows-1252 code of "é". The whole sequence counts as
        // one fallback character.
        Emit(FromWindows1252(static_cast<BYTE>(high * 16 + low)));
        return true;
      }
      case '\r':
      case '\n':
        // When "\r\n" follows the backslash, the "\n" is read next as a raw line break and
        // ignored, so one break results.
        Emit(u'\r');
        Emit(u'\n');
        return true;
      default:
        return true;  // other symbols (\|, \:, ...) carry no text
    }
  }

  void ControlWord(const std::string& word, long number, bool hasNumber) {
    Group& group = groups_.back();
    // Such a word opens a destination only directly after "{"; elsewhere it falls through and,
    // like other unknown words, does nothing.
    if (groupStart_ && std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) != kSkippedDestinations.end()) {
      group.skipped = true;
      return;
    }
    if (word == "par" || word == "line" || word == "sect" || word == "page") {
      EmitText(u"\r\n");
    } else if (word == "tab") {
      EmitText(u"\t");
    } else if (word == "emdash") {
      EmitText(u"\u2014");
    } else if (word == "endash") {
      EmitText(u"\u2013");
    } else if (word == "bullet") {
      EmitText(u"\u2022");
    } else if (word == "lquote") {
      EmitText(u"\u2018");
    } else if (word == "rquote") {
      EmitText(u"\u2019");
    } else if (word == "ldblquote") {
      EmitText(u"\u201C");
    } else if (word == "rdblquote") {
      EmitText(u"\u201D");
    } else if (word == "uc" && hasNumber) {
      // Stored in the current group, so the outer count returns at "}".
      group.fallbackUnits = static_cast<int>(std::clamp(number, 0l, 16l));
    } else if (word == "u" && hasNumber) {
      // A 16-bit signed number; negative values stand for units above 0x7FFF.
      EmitText(WideString(1, static_cast<WCHAR>(number < 0 ? number + 65536 : number)));
      pendingFallback_ = group.fallbackUnits;
    } else if (word == "bin" && hasNumber && number > 0) {
      // The bytes after \binN are raw data in which braces and backslashes mean nothing, so they
      // are jumped over, at most to the end of input.
      at_ = std::min(in_.size(), at_ + static_cast<std::size_t>(number));
    }
  }

  // Emits a character of the text, or drops it as a \uN fallback.
  void Emit(WCHAR c) {
    // Checked before `skipped`, so a fallback character is counted even where no text is kept.
    if (pendingFallback_ > 0) {
      --pendingFallback_;
      return;
    }
    if (!groups_.back().skipped) text_.push_back(c);
  }
  void EmitText(WideStringView s) {
    // Text from a control word is never a fallback here; it ends any fallback still awaited.
    pendingFallback_ = 0;
    if (!groups_.back().skipped) text_ += s;
  }
  void SkipFallback() {
    if (pendingFallback_ > 0) --pendingFallback_;
  }

  static bool IsLetter(BYTE c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static int HexValue(BYTE c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::span<const BYTE> in_;
  // The next unread byte.
  std::size_t at_ = 0;
  std::vector<Group> groups_;
  // True only while the token right after a "{" is handled.
  bool groupStart_ = false;
  int pendingFallback_ = 0;
  WideString text_;
};

}  // namespace

// The match is case-sensitive and starts at the first byte, so a byte-order mark has to be removed
// beforehand, as TextOf does.
bool LooksLikeRtf(std::span<const BYTE> bytes) {
  constexpr std::string_view kStart = "{\\rtf";
  return bytes.size() >= kStart.size() && std::equal(kStart.begin(), kStart.end(), bytes.begin());
}

std::optional<WideString> RtfToText(std::span<const BYTE> bytes) {
  if (!LooksLikeRtf(bytes)) return std::nullopt;
  return RtfReader(bytes).Read();
}

}  // namespace quorix::ink
