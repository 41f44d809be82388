// Adding up and telling what a find could not read (see unread_report.h).
#include "find/engine/unread_report.h"

#include "platform/device_folder.h"
#include "platform/device_stores.h"

void UnreadReport::Add(WPARAM wParam, LPARAM lParam) {
  records += static_cast<DWORD>(wParam);
  if (openError == 0) openError = static_cast<DWORD>(lParam);
}

std::vector<std::string> UnreadReport::Lines() const {
  std::vector<std::string> lines;
  if (openError != 0) {
    // The store itself names the file and the cause when it cannot be opened;
    // a database that failed in a store that opens has only its error code.
    const std::string problem = quorix::DeviceStoreProblem();
    lines.push_back(problem.empty() ? "A database of the device's store could not be read (error " +
                                          std::to_string(openError) + "): its items were not searched."
                                    : "Cannot read the device's store " + problem);
  }
  if (records != 0) {
    lines.push_back(std::to_string(records) + (records == 1 ? " record" : " records") +
                    " could not be read and were not searched: " + (quorix::DeviceFolder() / "objectstore.db").string() +
                    " is damaged.");
  }
  return lines;
}
