// The store of the current device, the record id lists and the read windows
// of open databases.
#include "objectstore/database_object.h"

#include <algorithm>

#include "platform/device_folder.h"

namespace quorix::objectstore {

std::shared_ptr<Store> CurrentStore() {
  // Never destroyed: threads still running at exit may use the store.
  struct Current {
    std::mutex mutex;
    std::shared_ptr<Store> store;
  };
  static Current* current = new Current;
  std::lock_guard lock(current->mutex);
  auto file = DeviceFolder() / "objectstore.db";
  if (!current->store || current->store->tables.database().file() != file) current->store = std::make_shared<Store>(file);
  return current->store;
}

const std::vector<CEOID>& Store::RecordIds(CEOID database) {
  RecordIdList& list = recordIds[database];
  if (list.writes != writes || list.dataVersion != tables.database().DataVersion()) {
    list.ids = tables.database().Read([&] {
      list.dataVersion = tables.database().DataVersion();
      return tables.RecordIds(database);
    });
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

CEOID DatabaseObject::CurrentId() {
  const RecordRow* row = Current();
  return row ? row->oid : 0;
}

void DatabaseObject::MoveTo(CEOID record) {
  cursor_ = record;
  window_.clear();
  windowToEnd_ = false;
  windowSize_ = kFirstWindow;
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
  auto& tables = store_->tables;
  // The version is taken in the same snapshot as the records, so a commit
  // landing in between is never mistaken for one already seen.
  window_ = tables.database().Read([&] {
    windowDataVersion_ = tables.database().DataVersion();
    return tables.RecordsFrom(database_, cursor_, windowSize_);
  });
  windowFirst_ = cursor_;
  windowToEnd_ = static_cast<std::int64_t>(window_.size()) < windowSize_;
  windowWrites_ = store_->writes;
}

}  // namespace quorix::objectstore
