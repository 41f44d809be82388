// Reading an item's import key and source file (see item_origin.h).
#include "item_origin.h"

#include <optional>

#include "tools/device/import/import_property_ids.h"

namespace quorix::search_tool {
namespace {

// Only the three databases that can hold imported items are named; other kinds give nothing, and
// Read stops there.
std::optional<DatabaseKind> DatabaseOf(ItemKind kind) {
  switch (kind) {
    case ItemKind::Appointment:
    case ItemKind::AllDayAppointment: return DatabaseKind::Appointments;
    case ItemKind::Contact: return DatabaseKind::Contacts;
    case ItemKind::Task: return DatabaseKind::Tasks;
    default: return std::nullopt;
  }
}

}  // namespace

ItemOrigin ItemOriginReader::Read(const FindResult& result) {
  namespace Id = quorix::device_tool::ImportPropertyId;
  ItemOrigin origin;
  const std::optional<DatabaseKind> kind = DatabaseOf(result.kind);
  if (!kind || result.Note()) return origin;
  // Turns the kind into a slot by its distance from Appointments, so the three kinds DatabaseOf
  // returns must stay consecutive in DatabaseKind, Appointments first.
  DatabaseHandle& database = databases_[static_cast<std::size_t>(*kind) - static_cast<std::size_t>(DatabaseKind::Appointments)];
  if (!database.IsOpen()) {
    CEOID databaseId = 0;
    database = OpenDatabase(*kind, 0, false, &databaseId);
  }
  // A database that will not open or a record that is gone gives an empty origin, so the row is
  // still printed, just without its source.
  if (!database.IsOpen() || !SeekRecord(database.get(), result.RecordId())) return origin;
  const CurrentRecord record = ReadCurrentRecord(database.get());
  if (!record) return origin;
  for (const CEPROPVAL& value : record.Values()) {
    // An absent or null property is skipped, which leaves its field empty; JsonLine then omits
    // that key.
    if (IsPropertyNotFound(value) || !value.val.lpwstr) continue;
    if (value.propid == Id::Uid) origin.uid = WideToUtf8(WideView(value.val.lpwstr));
    if (value.propid == Id::SourceFile) origin.sourceFile = WideToUtf8(WideView(value.val.lpwstr));
  }
  return origin;
}

}  // namespace quorix::search_tool
