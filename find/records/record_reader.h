// RecordReader: fetches chosen properties of one record, found by object id, into
// typed variables. One reader serves one lookup; it keeps its read buffer between
// reads and grows it only when a read needs more.
//
// Example: the start and the all-day flag of an appointment.
//   FILETIME start{};
//   LONG allDay = 0;
//   const PropertyRequest requests[] = {PropertyRequest::FileTime(PropertyId::AppointmentStart, start),
//                                       PropertyRequest::Integer(PropertyId::AllDayEvent, allDay)};
//   RecordReader reader(database);
//   if (!reader.ReadProperties(recordId, requests)) ... reader.LastError() ...
#pragma once

#include <span>

#include "find/records/local_memory.h"
#include "platform/object_store.h"

// One wanted property and where its value goes. Values are converted by the type
// the store reports: 16-bit integers are widened (CEVT_I2 sign-extended, CEVT_UI2
// zero-extended), strings copied and cut to the output's capacity, filetimes
// copied, blobs delivered as their byte count plus (unless sizeOnly) a private
// local-heap copy that the requester frees with LocalFree.
struct PropertyRequest {
  CEPROPID propertyId = 0;
  void* output = nullptr;
  DWORD capacity = 0;  // bytes of the output (used for strings)
  bool sizeOnly = false;

  static PropertyRequest Integer(CEPROPID id, LONG& out) { return {id, &out, sizeof(LONG), false}; }
  static PropertyRequest Text(CEPROPID id, std::span<WCHAR> out) {
    return {id, out.data(), static_cast<DWORD>(out.size_bytes()), false};
  }
  static PropertyRequest FileTime(CEPROPID id, FILETIME& out) { return {id, &out, sizeof(FILETIME), false}; }
  static PropertyRequest Blob(CEPROPID id, CEBLOB& out, bool sizeOnly) { return {id, &out, sizeof(CEBLOB), sizeOnly}; }
};

class RecordReader {
 public:
  // The handle belongs to the caller and must outlive the reader.
  explicit RecordReader(HANDLE database) : database_(database) {}

  // Seeks to the record and converts its values into the requests' outputs, in
  // request order. Non-zero on success; on failure LastError holds the platform
  // error, and outputs not yet converted are left as they were.
  BOOL ReadProperties(CEOID recordId, std::span<const PropertyRequest> requests);
  DWORD LastError() const { return lastError_; }

 private:
  HANDLE database_;
  LocalPtr<BYTE> buffer_;
  DWORD capacity_ = 0;
  DWORD lastError_ = ERROR_SUCCESS;
};
