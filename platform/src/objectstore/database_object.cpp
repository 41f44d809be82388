// The store of the current device, the record id lists and the read windows
// of open databases.
#include "objectstore/database_object.h"

#include <algorithm>
#include <string>

#include "platform/device_folder.h"

namespace quorix::objectstore {

std::shared_ptr<Store> CurrentStore() {
  // Never destroyed: threads still running at exit may use the store.
  struct Current {
    std::mutex mutex;
    std::string folder;  // the device folder of the store
    std::shared_ptr<Store> store;
  };
  static Current* current = new Current;
  std::lock_guard lock(current->mutex);
  // Called for every lookup of a record, so the usual case only compares the folder's name.
  const std::filesystem::path& folder = DeviceFolder();
  if (!current->store || current->folder != folder.native()) {
    current->store = std::make_shared<Store>(folder / "objectstore.db");
    current->folder = folder.native();
  }
  return current->store;
}

const std::vector<CEOID>& Store::RecordIds(CEOID database, std::int64_t dataVersion) {
  RecordIdList& list = recordIds[database];
  if (list.writes != writes || list.dataVersion != dataVersion) {
    list.ids = tables.RecordIds(database);
    list.dataVersion = dataVersion;
    list.writes = writes;
  }
  return list.ids;
}

const RecordRow* DatabaseObject::Current() {
  if (windowWrites_ != store_->writes || !WindowCovers(cursor_)) Refill();
  const RecordRow* row = InWindow();
  if (!row && windowDataVersion_ != store_->tables.database().DataVersion()) {
    Refill();
    row = InWindow();
  }
  return row;
}

void DatabaseObject::SeekTo(CEOID record, std::int64_t dataVersion, bool readAhead) {
  cursor_ = record;
  if (windowWrites_ == store_->writes && windowDataVersion_ == dataVersion && WindowCovers(cursor_)) return;
  window_.clear();
  windowToEnd_ = false;
  windowSize_ = kFirstWindow;
  if (readAhead) FetchWindow(dataVersion);
}

bool DatabaseObject::WindowCovers(std::int64_t at) const {
  if (at < windowFirst_) return false;
  return windowToEnd_ || (!window_.empty() && at <= window_.back().oid);
}

const RecordRow* DatabaseObject::InWindow() const {
  auto it = std::lower_bound(window_.begin(), window_.end(), cursor_,
                             [](const RecordRow& row, std::int64_t oid) { return row.oid < oid; });
  return it == window_.end() ? nullptr : &*it;
}

void DatabaseObject::Refill() {
  if (!window_.empty() && cursor_ > window_.back().oid) windowSize_ = std::min(windowSize_ * 2, kLargestWindow);
  auto& database = store_->tables.database();
  // The version is taken in the same snapshot as the records, so a commit
  // landing in between is never mistaken for one already seen.
  database.Read([&] { FetchWindow(database.DataVersion()); });
}

void DatabaseObject::FetchWindow(std::int64_t dataVersion) {
  window_ = store_->tables.RecordsFrom(database_, cursor_, windowSize_);
  windowDataVersion_ = dataVersion;
  windowFirst_ = cursor_;
  windowToEnd_ = static_cast<std::int64_t>(window_.size()) < windowSize_;
  windowWrites_ = store_->writes;
}

}  // namespace quorix::objectstore
