// Adding up and telling what a find could not read (see unread_report.h).
#include "find/engine/unread_report.h"

#include "platform/device_folder.h"
#include "platform/device_stores.h"

void UnreadReport::Add(WPARAM wParam, LPARAM lParam) {
  records += static_cast<DWORD>(wParam);
  if (openError == 0) openError = static_cast<DWORD>(lParam);
}

UnreadReport::Notice UnreadReport::Tell() const {
  Notice notice;
  // The store names the file and the cause when it cannot be opened; a
  // database that failed in a store that opens has only its error code.
  if (const std::string problem = quorix::DeviceStoreProblem(); !problem.empty()) {
    notice.lines.push_back("Cannot read the device's store " + problem);
    notice.storeUnreadable = true;
  } else if (openError != 0) {
    notice.lines.push_back("A database of the device's store could not be read (error " + std::to_string(openError) +
                           "): its items were not searched.");
    notice.storeUnreadable = true;
  }
  if (records != 0) {
    notice.lines.push_back(std::to_string(records) + (records == 1 ? " record" : " records") +
                           " could not be read and were not searched: " +
                           (quorix::DeviceFolder() / "objectstore.db").string() + " is damaged.");
  }
  return notice;
}
