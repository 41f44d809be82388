// quorix-device: entry point. Picks the device folder, runs one command and
// turns failures into a message on stderr and a non-zero exit status.
#include <cstdlib>
#include <iostream>
#include <string>

#include "commands.h"
#include "device_access.h"
#include "property_json.h"
#include "tool_error.h"

int main(int argc, char** argv) {
  using namespace quorix::device_tool;
  Arguments args(argv + 1, argv + argc);
  // The device folder is chosen before the platform layer is used at all.
  while (!args.empty() && args[0].rfind("--device", 0) == 0) {
    std::string folder;
    if (args[0] == "--device" && args.size() > 1) {
      folder = args[1];
      args.erase(args.begin(), args.begin() + 2);
    } else if (args[0].rfind("--device=", 0) == 0) {
      folder = args[0].substr(9);
      args.erase(args.begin());
    } else {
      std::cerr << "quorix-device: --device needs a folder\n";
      return 2;
    }
    if (folder.empty()) {
      std::cerr << "quorix-device: --device needs a folder\n";
      return 2;
    }
    ::setenv("QUORIX_DEVICE", folder.c_str(), 1);
  }
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    std::cout << HelpText();
    return 0;
  }
  // The store's write-ahead log is folded back whatever the command did.
  struct Checkpoint {
    ~Checkpoint() { CheckpointDeviceStores(); }
  } checkpoint;
  try {
    RunCommand(args, std::cout);
    return 0;
  } catch (const UsageError& error) {
    std::cerr << "quorix-device: " << error.what() << "\n";
    return 2;
  } catch (const StoreError& error) {
    std::cerr << "quorix-device: " << error.what() << "\n";
    return 2;
  } catch (const ToolError& error) {
    std::cerr << "quorix-device: " << error.what() << "\n";
  } catch (const nlohmann::json::exception& error) {
    std::cerr << "quorix-device: unexpected JSON content: " << error.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "quorix-device: " << error.what() << "\n";
  }
  return 1;
}
