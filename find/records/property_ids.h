// Every property id that the find tool reads from the PIM property databases, in
// one place. An id carries the property number in its high 16 bits and the value
// type in its low 16 bits; reads are by these exact ids, so a property stored
// with another type never matches.
#pragma once

#include "platform/object_store.h"

namespace PropertyId {

// Appointments.
inline constexpr CEPROPID AppointmentTimeZone = 0x00010041;  // blob
inline constexpr CEPROPID Recurrence = 0x40150041;           // blob: pattern and exceptions
inline constexpr CEPROPID Location = 0x4208001F;
inline constexpr CEPROPID AppointmentStart = 0x420D0040;  // filetime
inline constexpr CEPROPID AllDayEvent = 0x42150003;       // 32-bit; 1 marks an all-day appointment
inline constexpr CEPROPID Recurring = 0x42230002;         // 16-bit; non-zero: the appointment repeats

// Shared by appointments, contacts and tasks.
inline constexpr CEPROPID SecondNotes = 0x00050041;  // blob, handled exactly like Notes
inline constexpr CEPROPID Categories = 0x00160041;   // blob: bit n set for category number n
inline constexpr CEPROPID Notes = 0x00170041;        // blob: ink or text of the notes field
inline constexpr CEPROPID Subject = 0x0037001F;      // appointments and tasks

// Contacts.
inline constexpr CEPROPID NameSuffix = 0x3A05001F;
inline constexpr CEPROPID FirstName = 0x3A06001F;
inline constexpr CEPROPID BusinessTelephone = 0x3A08001F;
inline constexpr CEPROPID HomeTelephone = 0x3A09001F;
inline constexpr CEPROPID LastName = 0x3A11001F;
inline constexpr CEPROPID Company = 0x3A16001F;
inline constexpr CEPROPID JobTitle = 0x3A17001F;
inline constexpr CEPROPID Department = 0x3A18001F;
inline constexpr CEPROPID OfficeLocation = 0x3A19001F;
inline constexpr CEPROPID MobileTelephone = 0x3A1C001F;
inline constexpr CEPROPID RadioTelephone = 0x3A1D001F;
inline constexpr CEPROPID CarTelephone = 0x3A1E001F;
inline constexpr CEPROPID BusinessFax = 0x3A24001F;
inline constexpr CEPROPID HomeFax = 0x3A25001F;
inline constexpr CEPROPID SecondHomeTelephone = 0x3A2F001F;
// Further contact text properties: only their ids matter to the search.
inline constexpr CEPROPID ContactText4002 = 0x4002001F;
inline constexpr CEPROPID ContactText4004 = 0x4004001F;
inline constexpr CEPROPID ContactText4006 = 0x4006001F;
inline constexpr CEPROPID ContactText4008 = 0x4008001F;
inline constexpr CEPROPID ContactText400A = 0x400A001F;
inline constexpr CEPROPID ContactText4023 = 0x4023001F;
// Further contact text properties that can also be a contact's detail line.
inline constexpr CEPROPID ContactDetail4007 = 0x4007001F;
inline constexpr CEPROPID ContactDetail4009 = 0x4009001F;
inline constexpr CEPROPID FileAs = 0x4013001F;  // the contact's display name
// The three postal addresses, five properties each, in steps of 0x00010000.
inline constexpr CEPROPID PostalAddressFirst = 0x4040001F;
inline constexpr CEPROPID PostalAddressLast = 0x404E001F;
inline constexpr CEPROPID Email1 = 0x4083001F;
inline constexpr CEPROPID Email2 = 0x4093001F;
inline constexpr CEPROPID Email3 = 0x40A3001F;

// Tasks.
inline constexpr CEPROPID TaskStartDate = 0x41040040;  // filetime
inline constexpr CEPROPID TaskDueDate = 0x41050040;    // filetime

// The categories database.
inline constexpr CEPROPID CategoryName = 0x4001001F;
inline constexpr CEPROPID CategoryNumber = 0x40020002;  // 16-bit; the bit index in Categories

}  // namespace PropertyId
