// Contacts and tasks for the benchmarks, written in one batch.
#include "pim_generator.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "platform/kernel.h"
#include "platform/object_store.h"

namespace bench {
namespace {

constexpr std::array<std::u16string_view, kFirstNameCount> kFirstNames = {
    u"Margit", u"Olaf", u"Ines", u"Tomas", u"Greta", u"Pavel", u"Lucia", u"Henrik"};
constexpr std::array<std::u16string_view, 16> kLastNames = {
    u"Holm",  u"Berg",   u"Lind", u"Strand", u"Hasse",  u"Nyberg", u"Falk",  u"Vik",
    u"Dahl",  u"Ekman",  u"Roos", u"Sandin", u"Wester", u"Moberg", u"Aspen", u"Kvist"};
constexpr std::array<std::u16string_view, 6> kCompanies = {u"Northwind Freight", u"Bluefield Dairy", u"Tallmast Yards",
                                                          u"Copperline Rail", u"Stillwater Bank", u"Ferncliff Press"};
constexpr std::array<std::u16string_view, 5> kChores = {u"Call", u"Email", u"Visit", u"Invoice", u"Thank"};

WideString Number(int n) { return Utf8ToWide(std::to_string(n)); }

CEPROPVAL Text(CEPROPID id, const WideString& text) {
  CEPROPVAL value{};
  value.propid = id;
  value.val.lpwstr = const_cast<LPWSTR>(text.c_str());
  return value;
}

CEPROPVAL Time(CEPROPID id, std::int64_t fileTime) {
  CEPROPVAL value{};
  value.propid = id;
  value.val.filetime = FILETIME{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
  return value;
}

// The person of record i: the first name changes from one record to the next,
// the last name after every round of first names.
WideString FirstName(int i) { return WideString(kFirstNames[static_cast<std::size_t>(i) % kFirstNames.size()]); }
WideString LastName(int i) {
  return WideString(kLastNames[static_cast<std::size_t>(i) / kFirstNames.size() % kLastNames.size()]);
}

class WritableDatabase {
 public:
  explicit WritableDatabase(LPCWSTR name) {
    CEOID id = CeCreateDatabase(name, 0, 0, nullptr);
    if (id != 0) handle_ = CeOpenDatabase(&id, nullptr, 0, 0, nullptr);
  }
  ~WritableDatabase() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  WritableDatabase(const WritableDatabase&) = delete;
  WritableDatabase& operator=(const WritableDatabase&) = delete;

  bool Add(std::vector<CEPROPVAL>& values) {
    return handle_ != INVALID_HANDLE_VALUE &&
           CeWriteRecordProps(handle_, 0, static_cast<WORD>(values.size()), values.data()) != 0;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

bool WriteContacts(int count) {
  WritableDatabase contacts(ContactsDatabaseName);
  for (int i = 0; i < count; ++i) {
    const WideString first = FirstName(i), last = LastName(i);
    const WideString fileAs = last + u", " + first;
    const WideString company(kCompanies[static_cast<std::size_t>(i) % kCompanies.size()]);
    const WideString phone = u"+46 8 " + Number(100000 + i);
    const WideString email = u"person" + Number(i) + u"@example.org";
    std::vector<CEPROPVAL> values = {Text(PropertyId::FileAs, fileAs),       Text(PropertyId::FirstName, first),
                                     Text(PropertyId::LastName, last),       Text(PropertyId::Company, company),
                                     Text(PropertyId::BusinessTelephone, phone), Text(PropertyId::Email1, email)};
    if (!contacts.Add(values)) return false;
  }
  return true;
}

bool WriteTasks(int count) {
  constexpr std::int64_t kFirstDue = 133500000000000000ll;  // a day in 2024
  constexpr std::int64_t kDay = 864000000000ll;
  WritableDatabase tasks(TasksDatabaseName);
  for (int i = 0; i < count; ++i) {
    const WideString subject = WideString(kChores[static_cast<std::size_t>(i) % kChores.size()]) + u" " + FirstName(i) +
                               u" " + LastName(i) + u" about order " + Number(i);
    std::vector<CEPROPVAL> values = {Text(PropertyId::Subject, subject),
                                     Time(PropertyId::TaskDueDate, kFirstDue + (i % 400) * kDay)};
    if (!tasks.Add(values)) return false;
  }
  return true;
}

}  // namespace

bool WritePimDatabases(int count) {
  quorix::ObjectStoreBatch batch;
  if (!batch.ok() || !WriteContacts(count) || !WriteTasks(count) || !batch.Commit()) {
    std::fprintf(stderr, "writing the benchmark databases failed (error %lu)\n", static_cast<unsigned long>(GetLastError()));
    return false;
  }
  return true;
}

}  // namespace bench
