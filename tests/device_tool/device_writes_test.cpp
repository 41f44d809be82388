// Device writes that a failure or a stop cannot leave half done: a note is
// the old one or the new one, never a part, an empty file or a file a search
// would list; a load stopped anywhere leaves its records all there or none,
// each note old or new, the registry wholly as before or wholly as after (all
// its keys and values, the buttons' among them), and a second run completes it
// without adding a record twice. The tool is stopped by a full-disk failure
// (a file size limit), by the kill a write past that limit brings, and by the
// tool's test hook at each step of a load.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "device_tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using device_tool_test::DeviceToolFixture;
using device_tool_test::RunOptions;
using device_tool_test::RunProgram;
using device_tool_test::Slurp;
using device_tool_test::ToolRun;
using Json = nlohmann::json;

// A limit that the stores' small writes stay under and a large note passes.
constexpr rlim_t kFileSizeLimit = 1 << 20;

std::string Utf16Note(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

// The names in a folder of the device's fs/, or a marker when it is missing.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
  return names;
}

std::set<std::string> NoteNames(const fs::path& folder) {
  std::set<std::string> notes;
  for (const std::string& name : Entries(folder)) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".pwi") notes.insert(name);
  }
  return notes;
}

class DeviceWritesTest : public DeviceToolFixture {
 protected:
  ToolRun On(const fs::path& device, std::vector<std::string> args, const RunOptions& options = {}) {
    args.insert(args.begin(), {"--device", device.string()});
    return RunProgram(QUORIX_DEVICE_TOOL, std::move(args), device_.path() / "io", "", options);
  }
};

TEST_F(DeviceWritesTest, AFailedOrStoppedNoteWriteLeavesTheOldNoteWhole) {
  // A note of 600,000 bytes, from a file (an argument that long is refused).
  const std::string big = Utf16Note(std::string(300000, 'n'));
  const fs::path bigFile = device_.path() / "big-note.bin";
  std::ofstream(bigFile, std::ios::binary) << big;
  const RunOptions diskFull{{}, 4096, true};
  const RunOptions killedByTheLimit{{}, 4096, false};
  const RunOptions killedBeforeTheRename{{"QUORIX_DEVICE_TEST_KILL_AT=file-written"}, RLIM_INFINITY, true};
  struct Case {
    const char* name;
    bool oldNote;
    RunOptions options;
    int status;  // -1: killed by signal
    int signal;
  } cases[] = {
      {"full disk, old note", true, diskFull, 1, 0},
      {"full disk, new note", false, diskFull, 1, 0},
      {"killed while writing, old note", true, killedByTheLimit, -1, SIGXFSZ},
      {"killed while writing, new note", false, killedByTheLimit, -1, SIGXFSZ},
      {"killed before the rename, old note", true, killedBeforeTheRename, -1, SIGKILL},
      {"killed before the rename, new note", false, killedBeforeTheRename, -1, SIGKILL},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = "Case" + std::to_string(++number);
    const std::string note = "\\My Documents\\" + folder + "\\Plan.pwi";
    const fs::path host = device_.fs() / "My Documents" / folder / "Plan.pwi";
    if (c.oldNote) {
      ASSERT_EQ(Run({"note", "add", note, "--text", "the old plan"}).status, 0);
    } else {
      fs::create_directories(host.parent_path());
    }
    const ToolRun failed = Run({"note", "add", note, "--file", bigFile.string()}, "", c.options);
    EXPECT_EQ(failed.status, c.status) << failed.err;
    EXPECT_EQ(failed.signal, c.signal);
    if (c.status == 1) {
      EXPECT_NE(failed.err.find(note), std::string::npos) << failed.err;
      EXPECT_NE(failed.err.find("larger than allowed"), std::string::npos) << failed.err;
      // A reported failure also takes its temporary file away.
      EXPECT_EQ(Entries(host.parent_path()), c.oldNote ? std::set<std::string>{"Plan.pwi"} : std::set<std::string>{});
    }
    // The old note as it was, or no note at all: nothing a search would list.
    if (c.oldNote) {
      const std::string now = Slurp(host);
      EXPECT_TRUE(now == Utf16Note("the old plan")) << "the note now has " << now.size() << " bytes";
      EXPECT_EQ(NoteNames(host.parent_path()), std::set<std::string>{"Plan.pwi"});
    } else {
      EXPECT_FALSE(fs::exists(host));
      EXPECT_EQ(NoteNames(host.parent_path()), std::set<std::string>{});
    }
    // Without the fault the same write goes through.
    ASSERT_EQ(Run({"note", "add", note, "--file", bigFile.string()}).status, 0);
    EXPECT_TRUE(Slurp(host) == big);
  }
}

// The state of one device, as the tool reads it back.
struct LoadedState {
  std::multiset<std::string> tasks;  // subjects, one per record
  std::string a, b, c;               // the test key's values, as reg get prints them ("" when missing)
  std::string button;                // button 1's program, the same way
  std::string one, two;              // the notes' bytes ("<none>" when missing)
  bool journal = false;
  bool markDatabase = false;
};

class LoadStopTest : public DeviceWritesTest {
 protected:
  static constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\Load Test";
  static constexpr const char* kButtonKey = "HKEY_LOCAL_MACHINE\\Hardware\\Buttons\\C1";

  // Every registry value the load below writes.
  static std::array<std::string, 4> RegistryOf(const LoadedState& state) { return {state.a, state.b, state.c, state.button}; }

  LoadedState Read(const fs::path& device) {
    LoadedState state;
    const ToolRun dump = On(device, {"db", "dump", "Tasks Database"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    const Json tasks = Json::parse(dump.out, nullptr, false);
    if (tasks.is_object() && tasks.contains("records")) {
      for (const Json& record : tasks["records"]) {
        for (const Json& property : record["properties"]) {
          if (property["id"] == "0x0037001F") state.tasks.insert(property["value"].get<std::string>());
        }
      }
    }
    for (auto [name, value] : {std::pair{"A", &state.a}, std::pair{"B", &state.b}, std::pair{"C", &state.c}}) {
      const ToolRun get = On(device, {"reg", "get", kKey, name});
      *value = get.status == 0 ? get.out : "";
    }
    const ToolRun program = On(device, {"reg", "get", kButtonKey, "Program"});
    state.button = program.status == 0 ? program.out : "";
    for (auto [name, bytes] : {std::pair{"One.pwi", &state.one}, std::pair{"Two.pwi", &state.two}}) {
      const fs::path file = device / "fs" / "My Documents" / name;
      *bytes = fs::exists(file) ? Slurp(file) : "<none>";
    }
    state.journal = fs::exists(device / "load-journal.json");
    state.markDatabase = On(device, {"db", "list"}).out.find("Device Tool Load") != std::string::npos;
    return state;
  }
};

TEST_F(LoadStopTest, ALoadStoppedAnywhereIsCompletedByASecondRun) {
  // The note "Two" comes from a file beside the description, large enough to
  // pass the file size limit: the description and its journal stay small.
  const fs::path descriptionFolder = device_.path() / "description";
  fs::create_directories(descriptionFolder);
  const std::string big = Utf16Note(std::string(kFileSizeLimit, 't'));
  std::ofstream(descriptionFolder / "two.bin", std::ios::binary) << big;
  const Json description = {
      {"registry", {{kKey, {{"A", "new a"}, {"B", 2}, {"C", "new c"}}}}},
      {"tasks", {{{"subject", "t1"}}, {{"subject", "t2"}}, {{"subject", "t3"}}}},
      {"notes", {{{"path", "\\My Documents\\One.pwi"}, {"text", "new one"}}, {{"path", "\\My Documents\\Two.pwi"}, {"file", "two.bin"}}}},
      {"buttons", {{{"button", 1}, {"program", "\\Windows\\notes.exe"}}}}};
  const std::array<std::string, 4> registryAfter{"\"A\"=sz:\"new a\"\n", "\"B\"=dword:00000002\n", "\"C\"=sz:\"new c\"\n",
                                                 "\"Program\"=sz:\"\\\\Windows\\\\notes.exe\"\n"};
  const fs::path descriptionFile = descriptionFolder / "device.json";
  std::ofstream(descriptionFile) << description.dump(2);

  auto kill = [](const std::string& step) { return RunOptions{{"QUORIX_DEVICE_TEST_KILL_AT=" + step}, RLIM_INFINITY, true}; };
  struct Case {
    const char* name;
    RunOptions options;
    int status;
    int signal;
    bool finished = false;  // stopped after the load was complete
  } cases[] = {
      {"journal's temporary file written", kill("file-written@1"), -1, SIGKILL},
      {"journal written", kill("load-journal-written"), -1, SIGKILL},
      {"records committed", kill("load-records-committed"), -1, SIGKILL},
      {"first registry value", kill("load-registry-value@1"), -1, SIGKILL},
      {"second registry value", kill("load-registry-value@2"), -1, SIGKILL},
      {"a note's temporary file written", kill("file-written@2"), -1, SIGKILL},
      {"first note written", kill("load-note-written@1"), -1, SIGKILL},
      {"registry committed", kill("load-registry-committed"), -1, SIGKILL},
      {"journal removed", kill("load-journal-removed"), -1, SIGKILL, true},
      {"disk full at the large note", RunOptions{{}, kFileSizeLimit, true}, 1, 0},
      {"killed by the limit at the large note", RunOptions{{}, kFileSizeLimit, false}, -1, SIGXFSZ},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path device = device_.path() / ("device" + std::to_string(++number));
    ASSERT_EQ(On(device, {"create"}).status, 0);
    ASSERT_EQ(On(device, {"reg", "set", kKey, "A", "sz", "old a"}).status, 0);
    ASSERT_EQ(On(device, {"note", "add", "\\My Documents\\One.pwi", "--text", "old one"}).status, 0);
    ASSERT_EQ(RunProgram(QUORIX_DEVICE_TOOL, {"--device", device.string(), "load", "-"}, device_.path() / "io",
                         R"({"tasks": [{"subject": "existing"}]})")
                  .status,
              0);
    const LoadedState before = Read(device);
    ASSERT_EQ(before.tasks, (std::multiset<std::string>{"existing"}));

    const ToolRun stopped = On(device, {"load", descriptionFile.string()}, c.options);
    EXPECT_EQ(stopped.status, c.status) << stopped.out << stopped.err;
    EXPECT_EQ(stopped.signal, c.signal);

    // Each part is as before or as after, never in between.
    const LoadedState mid = Read(device);
    const std::multiset<std::string> allTasks{"existing", "t1", "t2", "t3"};
    EXPECT_TRUE(mid.tasks == before.tasks || mid.tasks == allTasks) << mid.tasks.size() << " tasks";
    EXPECT_TRUE(RegistryOf(mid) == RegistryOf(before) || RegistryOf(mid) == registryAfter)
        << "registry values: " << mid.a << mid.b << mid.c << mid.button;
    EXPECT_TRUE(mid.one == Utf16Note("old one") || mid.one == Utf16Note("new one"));
    EXPECT_TRUE(mid.two == "<none>" || mid.two == big) << mid.two.size() << " bytes";
    EXPECT_EQ(NoteNames(device / "fs" / "My Documents").count("Two.pwi"), mid.two == "<none>" ? 0u : 1u);

    // The second run finishes the first and adds nothing twice. A load that
    // was complete when stopped is not run again: loading the same file once
    // more adds its records once more, as it always does, so another load
    // stands in for the second run there.
    const ToolRun again = c.finished ? RunProgram(QUORIX_DEVICE_TOOL, {"--device", device.string(), "load", "-"}, device_.path() / "io", "{}")
                                     : On(device, {"load", descriptionFile.string()});
    ASSERT_EQ(again.status, 0) << again.err;
    const LoadedState after = Read(device);
    EXPECT_EQ(after.tasks, allTasks);
    EXPECT_EQ(RegistryOf(after), registryAfter);
    EXPECT_EQ(after.one, Utf16Note("new one"));
    EXPECT_TRUE(after.two == big) << after.two.size() << " bytes";
    EXPECT_FALSE(after.journal);
    EXPECT_FALSE(after.markDatabase);
  }
}

TEST_F(LoadStopTest, AStoppedLoadIsFinishedBeforeAnotherDescriptionIsLoaded) {
  const fs::path device = device_.path() / "device";
  ASSERT_EQ(On(device, {"create"}).status, 0);
  const ToolRun stopped = RunProgram(QUORIX_DEVICE_TOOL, {"--device", device.string(), "load", "-"}, device_.path() / "io",
                                     R"({"tasks": [{"subject": "first"}], "registry": {"HKCU\\Software\\Load Test": {"A": "a"}}})",
                                     RunOptions{{"QUORIX_DEVICE_TEST_KILL_AT=load-records-committed"}, RLIM_INFINITY, true});
  ASSERT_EQ(stopped.signal, SIGKILL);
  const ToolRun check = On(device, {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("load-journal.json: a load was stopped part way"), std::string::npos) << check.out;
  const ToolRun other = RunProgram(QUORIX_DEVICE_TOOL, {"--device", device.string(), "load", "-"}, device_.path() / "io",
                                   R"({"tasks": [{"subject": "second"}]})");
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_NE(other.out.find("finishing a load that was stopped part way"), std::string::npos) << other.out;
  const LoadedState state = Read(device);
  EXPECT_EQ(state.tasks, (std::multiset<std::string>{"first", "second"}));
  EXPECT_EQ(state.a, "\"A\"=sz:\"a\"\n");
  EXPECT_FALSE(state.journal);
  EXPECT_EQ(On(device, {"check"}).status, 0);
  // A description that is wrong writes nothing, and no journal either.
  const ToolRun wrong = RunProgram(QUORIX_DEVICE_TOOL, {"--device", device.string(), "load", "-"}, device_.path() / "io",
                                   R"({"tasks": [{"subject": "third"}], "notes": [{"path": "\\..\\out.pwi", "text": "x"}]})");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("access denied"), std::string::npos) << wrong.err;
  EXPECT_EQ(Read(device).tasks, (std::multiset<std::string>{"first", "second"}));
  EXPECT_FALSE(fs::exists(device / "load-journal.json"));
}

}  // namespace
