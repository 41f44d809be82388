// Building property databases for the record tests straight through the platform's
// object store: a database by name, and records given as a list of typed values in
// the order they are to be stored.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "find/settings/find_options.h"
#include "platform/file_time.h"
#include "platform/kernel.h"
#include "platform/object_store.h"
#include "platform/wide_string.h"

namespace records_test {

// The values of one record, in stored order. Strings and blobs are kept here so
// that the CEPROPVALs can point at them while the record is written.
class Values {
 public:
  Values& Text(CEPROPID id, WideStringView text) {
    texts_.emplace_back(text);
    CEPROPVAL value = Make(id);
    value.val.lpwstr = texts_.back().data();
    values_.push_back(value);
    return *this;
  }
  Values& Short(CEPROPID id, SHORT number) {
    CEPROPVAL value = Make(id);
    value.val.iVal = number;
    values_.push_back(value);
    return *this;
  }
  Values& UShort(CEPROPID id, USHORT number) {
    CEPROPVAL value = Make(id);
    value.val.uiVal = number;
    values_.push_back(value);
    return *this;
  }
  Values& Long(CEPROPID id, LONG number) {
    CEPROPVAL value = Make(id);
    value.val.lVal = number;
    values_.push_back(value);
    return *this;
  }
  Values& Time(CEPROPID id, FILETIME time) {
    CEPROPVAL value = Make(id);
    value.val.filetime = time;
    values_.push_back(value);
    return *this;
  }
  Values& Blob(CEPROPID id, std::vector<BYTE> bytes) {
    blobs_.push_back(std::move(bytes));
    CEPROPVAL value = Make(id);
    value.val.blob.dwCount = static_cast<DWORD>(blobs_.back().size());
    value.val.blob.lpb = blobs_.back().data();
    values_.push_back(value);
    return *this;
  }
  // A notes blob holding plain UTF-8 text, which the ink converter reads as it is.
  Values& TextBlob(CEPROPID id, std::string_view utf8) { return Blob(id, std::vector<BYTE>(utf8.begin(), utf8.end())); }

  std::vector<CEPROPVAL>& Get() { return values_; }

 private:
  static CEPROPVAL Make(CEPROPID id) {
    CEPROPVAL value{};
    value.propid = id;
    return value;
  }
  std::deque<WideString> texts_;
  std::deque<std::vector<BYTE>> blobs_;
  std::vector<CEPROPVAL> values_;
};

// A database made in the test's device, open for writing while the object lives.
class TestDatabase {
 public:
  // sortProperty, when not 0, becomes the database's one sort order.
  explicit TestDatabase(LPCWSTR name, CEPROPID sortProperty = 0) {
    SORTORDERSPEC sort{sortProperty, 0};
    id_ = CeCreateDatabase(name, 0, sortProperty ? 1 : 0, sortProperty ? &sort : nullptr);
    EXPECT_NE(id_, 0u) << "cannot create " << WideToUtf8(WideView(name));
    CEOID id = id_;
    handle_ = CeOpenDatabase(&id, nullptr, 0, 0, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
  }
  ~TestDatabase() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  CEOID Add(Values& values) {
    std::vector<CEPROPVAL>& list = values.Get();
    CEOID record = CeWriteRecordProps(handle_, 0, static_cast<WORD>(list.size()), list.data());
    EXPECT_NE(record, 0u);
    return record;
  }
  CEOID Add(Values&& values) { return Add(values); }
  void Delete(CEOID record) { EXPECT_TRUE(CeDeleteRecord(handle_, record)); }

  CEOID id() const { return id_; }

 private:
  CEOID id_ = 0;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A FILETIME for a UTC date and time.
inline FILETIME MakeFileTime(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0) {
  const SYSTEMTIME time{year, month, 0, day, hour, minute, 0, 0};
  FILETIME result{};
  EXPECT_TRUE(SystemTimeToFileTime(&time, &result));
  return result;
}

// Sets the process find options for one test and puts the old ones back after it.
class ScopedSearchOptions {
 public:
  ScopedSearchOptions(DWORD searchType, DWORD searchCase) : saved_(GlobalFindOptions()) {
    GlobalFindOptions().searchType = searchType;
    GlobalFindOptions().searchCase = searchCase;
  }
  ~ScopedSearchOptions() { GlobalFindOptions() = saved_; }
  ScopedSearchOptions(const ScopedSearchOptions&) = delete;
  ScopedSearchOptions& operator=(const ScopedSearchOptions&) = delete;

 private:
  FindOptions saved_;
};

}  // namespace records_test
