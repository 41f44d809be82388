// RecordReader: listed properties of one record, converted into typed outputs.
#include "find/records/record_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "find/records/record_store.h"
#include "platform/wide_string.h"

namespace {

// Converts one value into the output of its request. A value the record lacks,
// a type not listed, or a blob copy that cannot be allocated leaves the output
// (or its copy pointer) as it was.
void ConvertValue(const CEPROPVAL& value, const PropertyRequest& request) {
  if (IsPropertyNotFound(value) || !request.output) return;
  switch (TypeFromPropertyId(value.propid)) {
    case CEVT_I2: {
      LONG widened = value.val.iVal;
      std::memcpy(request.output, &widened, sizeof widened);
      break;
    }
    case CEVT_UI2: {
      LONG widened = value.val.uiVal;
      std::memcpy(request.output, &widened, sizeof widened);
      break;
    }
    case CEVT_I4:
    case CEVT_UI4:
      std::memcpy(request.output, &value.val.lVal, sizeof(LONG));
      break;
    case CEVT_LPWSTR: {
      const std::size_t capacity = request.capacity / sizeof(WCHAR);
      if (!value.val.lpwstr || capacity == 0) break;
      WideStringView text = WideView(value.val.lpwstr);
      const std::size_t copied = std::min(text.size(), capacity - 1);
      auto* out = static_cast<WCHAR*>(request.output);
      std::copy_n(text.data(), copied, out);
      out[copied] = 0;
      break;
    }
    case CEVT_FILETIME:
      std::memcpy(request.output, &value.val.filetime, sizeof(FILETIME));
      break;
    case CEVT_BLOB: {
      auto* out = static_cast<CEBLOB*>(request.output);
      out->dwCount = value.val.blob.dwCount;
      if (request.sizeOnly) break;
      LocalPtr<BYTE> copy = LocalCopy(value.val.blob.lpb, value.val.blob.dwCount);
      if (!copy) break;
      out->lpb = copy.release();  // the requester frees it with LocalFree
      break;
    }
    default:
      break;
  }
}

}  // namespace

BOOL RecordReader::ReadProperties(CEOID recordId, std::span<const PropertyRequest> requests) {
  DWORD index = 0;
  if (CeSeekDatabase(database_, CEDB_SEEK_CEOID, recordId, &index) == 0) {
    lastError_ = GetLastError();
    return FALSE;
  }
  std::vector<CEPROPID> ids;
  ids.reserve(requests.size());
  for (const PropertyRequest& request : requests) ids.push_back(request.propertyId);
  WORD count = static_cast<WORD>(ids.size());

  // The first call, with a size of 0, learns the size the record needs.
  BYTE* buffer = buffer_.get();
  DWORD size = 0;
  CEOID read = CeReadRecordPropsEx(database_, 0, &count, ids.data(), &buffer, &size, nullptr);
  if (read == 0) {
    lastError_ = GetLastError();
    if (capacity_ < size) {
      buffer_.reset();
      capacity_ = 0;
      buffer_ = LocalAllocZeroed(size);
      if (!buffer_) {
        lastError_ = ERROR_NOT_ENOUGH_MEMORY;
        return FALSE;
      }
      capacity_ = size;
    }
    buffer = buffer_.get();
    count = static_cast<WORD>(ids.size());
    read = CeReadRecordPropsEx(database_, 0, &count, ids.data(), &buffer, &size, nullptr);
    if (read == 0) {
      lastError_ = GetLastError();
      return FALSE;
    }
  }
  if (!buffer) {
    lastError_ = GetLastError();
    return FALSE;
  }

  const auto* values = reinterpret_cast<const CEPROPVAL*>(buffer);
  const std::size_t converted = std::min<std::size_t>(count, requests.size());
  for (std::size_t i = 0; i < converted; ++i) ConvertValue(values[i], requests[i]);
  return TRUE;
}
