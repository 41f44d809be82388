// QuorixFind's program entry.
#include <cstdio>

#include "find/settings/find_options.h"
#include "find/shell/find_app.h"
#include "platform/kernel.h"

// The find options are loaded during static initialisation, before the entry runs.
[[maybe_unused]] static const bool findOptionsLoaded = LoadGlobalFindOptions();

namespace {

// Help text only: the scope words are matched by the table behind ScanScopeWords, so a word
// changed there must be changed here too.
constexpr char Usage[] =
    "usage: QuorixFind [SCOPE]\n"
    "The find tool: searches the notes, appointments, contacts and tasks of the\n"
    "device in $QUORIX_DEVICE (by default ~/.local/share/quorix/device) while you\n"
    "type, in a window when there is a display. A copy already running is brought\n"
    "forward instead.\n"
    "SCOPE, a word anywhere on the command line, picks what the find searches:\n"
    "  AllItems      every kind of item\n"
    "  AlarmNotes    notes\n"
    "  Appointments  appointments\n"
    "  Contacts      contacts\n"
    "  Tasks         tasks\n";

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
  // Only a command line that is exactly "--help" matches; "--help Tasks" goes on to RunFindApp and
  // starts the tool. This exit comes before the single-instance check, so asking for help never
  // brings a running copy forward.
  if (WideView(commandLine) == u"--help") {
    std::fputs(Usage, stdout);
    return 0;
  }
  return RunFindApp(instance, commandLine, showCommand);
}
