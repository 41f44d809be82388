// Damages records on a test device as torn writes would: their stored properties
// become bytes that do not decode, so every read of them fails. For the scans'
// tests of records that cannot be read.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/object_store.h"

namespace records_test {

// Damages every record listed (all in one transaction); a test failure when one
// of them is not in the device's store.
void DamageRecords(const std::filesystem::path& device, const std::vector<CEOID>& records);

}  // namespace records_test
