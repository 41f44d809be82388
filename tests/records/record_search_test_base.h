// The set-up the record matcher's and the scans' tests share: a device of the
// test's own with an empty contacts database and the categories "Work" (number
// 0) and "Holidays" (number 2), and the context the matchers take, with those
// category names and a stop flag of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "find/records/category_table.h"
#include "find/records/property_ids.h"
#include "find/records/record_match.h"
#include "find/records/text_match.h"
#include "find/settings/find_options.h"
#include "temp_device.h"
#include "test_store.h"

namespace records_test {

class RecordSearchTestBase : public ::testing::Test {
 protected:
  RecordSearchTestBase() {
    categoryStore_.Add(Values().Text(PropertyId::CategoryName, u"Work").Short(PropertyId::CategoryNumber, 0));
    categoryStore_.Add(Values().Text(PropertyId::CategoryName, u"Holidays").Short(PropertyId::CategoryNumber, 2));
    EXPECT_TRUE(categories_.Open());
    EXPECT_TRUE(categories_.Reload());
    context_.categories = &categories_;
    context_.searchCancelled = &cancelled_;
  }

  // The search text as the worker hands it over: case-folded unless match case is on.
  static WideString Folded(WideStringView typed) {
    return GlobalFindOptions().searchCase ? WideString(typed) : CaseFolded(typed);
  }

  quorix::testing::TempDevice device_;
  TestDatabase categoryStore_{u"\\Categories Database", PropertyId::CategoryName};
  TestDatabase store_{u"Contacts Database"};
  CategoryTable categories_;
  std::atomic<int> cancelled_{0};
  RecordSearchContext context_;
};

}  // namespace records_test
