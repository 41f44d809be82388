// SettledRegionalSettings: the settings reads of a thread bracketed for a stretch of work.
#include "platform/locale_format.h"
#include "time/registry_values.h"

quorix::SettledRegionalSettings::SettledRegionalSettings() { settings::SettleBegin(); }

quorix::SettledRegionalSettings::~SettledRegionalSettings() { settings::SettleEnd(); }
