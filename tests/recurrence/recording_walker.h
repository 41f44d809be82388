// A RecurrenceWalker that writes down every visitor call as a line of text and
// answers each call as the test scripted it (VisitContinue unless told).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "find/dates/recurrence_walker.h"

namespace recurrence_test {

class RecordingWalker : public RecurrenceWalker {
 public:
  explicit RecordingWalker(const std::vector<BYTE>& pattern)
      : RecurrenceWalker(pattern.data(), static_cast<DWORD>(pattern.size())) {}
  RecordingWalker(const BYTE* pattern, DWORD length) : RecurrenceWalker(pattern, length) {}

  // The answer to the count-th call (from 0) of an operation: "series", "begin",
  // "times", "field" or "end".
  RecordingWalker& Answer(const std::string& operation, int count, int answer) {
    answers_[{operation, count}] = answer;
    return *this;
  }

  int OnSeriesDates(DWORD startDate, DWORD startOffset, DWORD endDate, DWORD endOffset) override {
    return Record("series", Join({startDate, startOffset, endDate, endOffset}));
  }
  int OnExceptionBegin() override { return Record("begin", ""); }
  int OnExceptionTimes(DWORD start, DWORD end) override { return Record("times", Join({start, end})); }
  int OnExceptionField(const BYTE* data, DWORD length, DWORD type) override {
    // Every delivered field must lie wholly inside the pattern.
    const BYTE* begin = pattern();
    const BYTE* end = pattern() + this->length();
    EXPECT_TRUE(data >= begin && data <= end && length <= static_cast<std::size_t>(end - data))
        << "field of type " << type << " outside the pattern";
    fields_.emplace_back(type, std::vector<BYTE>(data, data + length));
    return Record("field", FieldValues(type, data, length));
  }
  int OnExceptionEnd() override { return Record("end", ""); }

  // The line a field call is written down as: "field <type> <length> <first 64 bytes in hex>".
  static std::string FieldCall(DWORD type, const std::vector<BYTE>& bytes) {
    return "field " + FieldValues(type, bytes.data(), static_cast<DWORD>(bytes.size()));
  }

  const std::vector<std::string>& calls() const { return calls_; }
  const std::vector<std::pair<DWORD, std::vector<BYTE>>>& fields() const { return fields_; }

 private:
  static std::string FieldValues(DWORD type, const BYTE* data, DWORD length) {
    std::string text = std::to_string(type) + " " + std::to_string(length) + " ";
    for (DWORD i = 0; i < length && i < 64; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", data[i]);
      text += hex;
    }
    return text;
  }

  static std::string Join(std::initializer_list<DWORD> values) {
    std::string text;
    for (const DWORD value : values) text += (text.empty() ? "" : " ") + std::to_string(value);
    return text;
  }

  int Record(const std::string& operation, const std::string& values) {
    calls_.push_back(values.empty() ? operation : operation + " " + values);
    const int count = counts_[operation]++;
    const auto answer = answers_.find({operation, count});
    return answer == answers_.end() ? VisitContinue : answer->second;
  }

  std::map<std::pair<std::string, int>, int> answers_;
  std::map<std::string, int> counts_;
  std::vector<std::string> calls_;
  std::vector<std::pair<DWORD, std::vector<BYTE>>> fields_;
};

}  // namespace recurrence_test
