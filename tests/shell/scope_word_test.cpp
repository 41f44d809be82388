// The command-line ScopeWord scan: which scope entries a command line selects,
// and in which order.
#include <gtest/gtest.h>

#include <vector>

#include "find/shell/scope_word.h"

namespace {

struct ScopeWordCase {
  const char16_t* commandLine;
  std::vector<WPARAM> indexes;
};

void PrintTo(const ScopeWordCase& c, std::ostream* out) { *out << '"' << WideToUtf8(c.commandLine) << '"'; }

class ScopeWordScan : public ::testing::TestWithParam<ScopeWordCase> {};

TEST_P(ScopeWordScan, SelectsTheScopesOfTheWordsFoundInTableOrder) {
  EXPECT_EQ(ScanScopeWords(GetParam().commandLine), GetParam().indexes);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ScopeWordScan,
    ::testing::Values(ScopeWordCase{u"", {}}, ScopeWordCase{u"AllItems", {0}}, ScopeWordCase{u"AlarmNotes", {1}},
                      ScopeWordCase{u"Appointments", {2}}, ScopeWordCase{u"Contacts", {3}},
                      ScopeWordCase{u"Tasks", {4}},
                      // Several words post several selections; the table's order decides, so Tasks wins.
                      ScopeWordCase{u"AllItems Tasks", {0, 4}}, ScopeWordCase{u"Tasks AllItems", {0, 4}},
                      // Case-sensitive: a lower-case word selects nothing.
                      ScopeWordCase{u"tasks", {}}, ScopeWordCase{u"CONTACTS", {}},
                      // A substring anywhere counts, also inside another word.
                      ScopeWordCase{u"-x MyContactsList", {3}}, ScopeWordCase{u"AppointmentsTasks", {2, 4}},
                      // A word counts once however often it occurs.
                      ScopeWordCase{u"Tasks Tasks", {4}}));

}  // namespace
