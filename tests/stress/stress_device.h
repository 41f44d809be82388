// The device the engine stress runs over: contacts, tasks, appointments (single
// ones and weekly series with changed occurrences of their own subject, location
// and notes), categories and note files (typed notes and alarm notes), whose texts
// are drawn from one small vocabulary so that most search texts hit several kinds.
#pragma once

#include <string>
#include <vector>

#include "platform/wide_string.h"
#include "temp_device.h"

namespace stress_test {

// The words the items are made of; search texts are cut from them.
const std::vector<std::string>& Vocabulary();

// Fills the test's device. Call once, before any engine starts.
void FillDevice(const quorix::testing::TempDevice& device);

}  // namespace stress_test
