// Starting programs by device path with posix_spawn (no shell), and the process
// handles that follow them to their end.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "kernel/exit_status.h"
#include "kernel/process_start.h"
#include "kernel/program_folder.h"
#include "platform/device_folder.h"
#include "platform/device_paths.h"
#include "platform/kernel.h"

extern char** environ;

namespace quorix::kernel {
namespace {

class ProcessObject : public EndingObject {};

bool IsExecutableFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The host executable for a device path: an executable file (or a link to one)
// at that path on the device; else, for "\Program Files\Quorix\<Name>.exe", the
// suite's program <Name> beside the running one.
std::optional<std::filesystem::path> ResolveProgram(WideStringView devicePath) {
  const std::size_t slash = devicePath.find_last_of(u"\\/");
  if (slash == WideStringView::npos) return std::nullopt;
  const WideStringView folder = devicePath.substr(0, slash);
  const WideStringView name = devicePath.substr(slash + 1);
  if (!IsValidDeviceName(name)) return std::nullopt;

  // The folder is mapped the safe way (never out of fs/); the program itself
  // may be a link to a host program, which is how a device "installs" one.
  if (auto hostFolder = HostPathForDevicePath(folder.empty() ? WideStringView(u"\\") : folder)) {
    if (auto file = FindInFolderIgnoringCase(*hostFolder, name); file && IsExecutableFile(*file)) return file;
  }
  if (IsInstallFolder(folder.empty() ? WideStringView(u"\\") : folder) && EndsWithIgnoringCase(name, u".exe")) {
    const WideStringView stem = name.substr(0, name.size() - 4);
    if (auto file = FindInFolderIgnoringCase(ProgramFolder(), stem); file && IsExecutableFile(*file)) return file;
  }
  return std::nullopt;
}

// Without an application name the command line starts with the program's path,
// quoted when it holds spaces; the rest, after the blanks that follow, is the
// program's command line.
void SplitCommandLine(WideStringView line, WideString* program, WideString* rest) {
  std::size_t at = line.find_first_not_of(u" \t");
  if (at == WideStringView::npos) return;
  std::size_t end;
  if (line[at] == u'"') {
    end = line.find(u'"', at + 1);
    *program = WideString(line.substr(at + 1, (end == WideStringView::npos ? line.size() : end) - at - 1));
    end = end == WideStringView::npos ? line.size() : end + 1;
  } else {
    end = line.find_first_of(u" \t", at);
    if (end == WideStringView::npos) end = line.size();
    *program = WideString(line.substr(at, end - at));
  }
  const std::size_t restStart = line.find_first_not_of(u" \t", end);
  if (restStart != WideStringView::npos) *rest = WideString(line.substr(restStart));
}

// The started program's environment: ours, with its command line and our device.
std::vector<std::string> ChildEnvironment(const std::string& commandLine) {
  std::vector<std::string> entries;
  const std::string commandPrefix = std::string(kCommandLineVariable) + "=";
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with(commandPrefix) || text.starts_with("QUORIX_DEVICE=")) continue;
    entries.emplace_back(text);
  }
  entries.push_back(commandPrefix + commandLine);
  entries.push_back("QUORIX_DEVICE=" + DeviceFolder().string());
  return entries;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

DWORD ErrorForSpawn(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_FORMAT;
    case ENOMEM: case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_FUNCTION;
  }
}

// Spawn attributes that give the program a clean signal state, whatever the
// starting thread had blocked or ignored.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Waits for the program's end on a thread of its own and signals the handle.
void FollowToEnd(std::shared_ptr<ProcessObject> process, pid_t pid) {
  std::thread([process = std::move(process), pid] {
    int status = 0;
    pid_t result;
    do {
      result = ::waitpid(pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    DWORD code = 0;
    if (result == pid && WIFEXITED(status)) code = static_cast<DWORD>(WEXITSTATUS(status));
    else if (result == pid && WIFSIGNALED(status)) code = 128 + static_cast<DWORD>(WTERMSIG(status));
    process->MarkEnded(code);
  }).detach();
}

}  // namespace
}  // namespace quorix::kernel

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*, BOOL,
                    DWORD creationFlags, LPVOID, LPCWSTR, STARTUPINFOW*, PROCESS_INFORMATION* processInformation) {
  // A program cannot be held before its first instruction here.
  if (creationFlags & CREATE_SUSPENDED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  WideString program;
  WideString arguments;
  if (applicationName && *applicationName) {
    program = WideString(WideView(applicationName));
    arguments = WideString(WideView(commandLine));
  } else {
    quorix::kernel::SplitCommandLine(WideView(commandLine), &program, &arguments);
  }
  auto executable = quorix::kernel::ResolveProgram(program);
  if (!executable) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }

  // The command line travels verbatim in the environment for programs of the
  // layer, and as the one argument for any other program.
  const std::string commandUtf8 = WideToUtf8(arguments);
  std::vector<std::string> argumentTexts{executable->string()};
  if (!commandUtf8.empty()) argumentTexts.push_back(commandUtf8);
  std::vector<std::string> environmentTexts = quorix::kernel::ChildEnvironment(commandUtf8);
  std::vector<char*> argv = quorix::kernel::PointersTo(argumentTexts);
  std::vector<char*> envp = quorix::kernel::PointersTo(environmentTexts);

  quorix::kernel::SpawnAttributes attributes;
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, argv[0], nullptr, attributes.get(), argv.data(), envp.data());
  if (failed) {
    SetLastError(quorix::kernel::ErrorForSpawn(failed));
    return FALSE;
  }
  auto process = std::make_shared<quorix::kernel::ProcessObject>();
  quorix::kernel::FollowToEnd(process, pid);
  // The thread handle follows the program's main thread, which ends with it.
  HANDLE processHandle = quorix::kernel::RegisterHandle(process);
  HANDLE threadHandle = quorix::kernel::RegisterHandle(process);
  if (processInformation) {
    processInformation->hProcess = processHandle;
    processInformation->hThread = threadHandle;
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
  } else {
    CloseHandle(processHandle);
    CloseHandle(threadHandle);
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  auto object = quorix::kernel::LookupHandleOf<quorix::kernel::ProcessObject>(process);
  if (!object || !exitCode) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = object->ExitCode();
  return TRUE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
