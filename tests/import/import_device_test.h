// A temporary device in Central European time with ISO dates, and
// quorix-device and quorix-search run on it as people run them: the import
// tests check the rows and dates the search prints.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device_tool_fixture.h"
#include "time_test_support.h"

namespace import_test {

namespace fs = std::filesystem;
using device_tool_test::RunProgram;
using device_tool_test::Slurp;
using device_tool_test::ToolRun;

inline const fs::path Fixtures = QUORIX_IMPORT_FIXTURES;

class ImportDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Device({"create"}).status, 0);
    quorix::testing::SetDeviceZone("CET-1CEST,M3.5.0,M10.5.0/3");
    quorix::testing::SetUserLocaleSetting(u"sShortDate", u"yyyy-MM-dd");
    quorix::testing::SetUserLocaleSetting(u"sTimeFormat", u"HH:mm");
  }

  ToolRun Device(std::vector<std::string> args) {
    args.insert(args.begin(), {"--device", device_.path().string()});
    return RunProgram(QUORIX_DEVICE_TOOL, std::move(args), device_.path() / "device-io");
  }

  ToolRun Search(std::vector<std::string> args) {
    args.insert(args.begin(), {"--device", device_.path().string()});
    return RunProgram(QUORIX_SEARCH_TOOL, std::move(args), device_.path() / "search-io");
  }

  std::vector<std::string> Rows(std::vector<std::string> args) {
    const ToolRun run = Search(std::move(args));
    EXPECT_NE(run.status, 2) << run.err;
    std::vector<std::string> rows;
    std::size_t at = 0;
    for (std::size_t end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) rows.push_back(run.out.substr(at, end - at));
    return rows;
  }

  // A copy of a fixture with one text replaced, in this test's own folder.
  fs::path EditedFixture(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = Slurp(Fixtures / name);
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    const fs::path edited = device_.path() / "edited" / name;
    fs::create_directories(edited.parent_path());
    std::ofstream(edited, std::ios::binary) << text;
    return edited;
  }

  quorix::testing::TempDevice device_;
};

}  // namespace import_test
