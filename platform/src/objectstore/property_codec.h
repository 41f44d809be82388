// How a record's property values are kept: one byte string per record, the
// values in the order they were written, each as its 32-bit id followed by its
// payload (fixed-size integers and times as they are, strings and blobs with a
// 32-bit length first). The same module lays the values out for a reader: an
// array of CEPROPVAL followed by every string and blob they point at, in one
// buffer.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/object_store.h"

namespace quorix::objectstore {

// One stored value, pointing into the encoded record.
struct StoredProperty {
  CEPROPID id = 0;
  std::span<const BYTE> payload;  // fixed-size value, string units (no terminator) or blob bytes
};

// True for the value types the store can keep.
bool IsSupportedType(WORD type);

// Checks values a caller wants to write: supported types, no null pointers for
// non-empty strings and blobs.
bool ValidateValues(std::span<const CEPROPVAL> values);

// The values of a record; nullopt when the bytes are damaged.
std::optional<std::vector<StoredProperty>> DecodeRecord(std::span<const BYTE> encoded);
// The same into properties, whose storage is reused: a reader decodes every
// record of a scan. False (properties unspecified) when the bytes are damaged.
bool DecodeRecordInto(std::span<const BYTE> encoded, std::vector<StoredProperty>& properties);

// The record after writing values to it: a value with an id the record has
// replaces it in place; a new id is appended; a value flagged CEDB_PROPDELETE
// removes that id.
std::vector<BYTE> MergeRecord(const std::vector<StoredProperty>& existing, std::span<const CEPROPVAL> values);

// A read's result layout. wanted null means every property in stored order;
// otherwise one value per wanted id, in that order, with CEDB_PROPNOTFOUND for
// ids the record lacks.
class ReadLayout {
 public:
  struct Pick {
    CEPROPID id;
    const StoredProperty* property;  // null: not found
  };
  // picks is storage the layout fills and uses while it lives; a reader
  // that lays out record after record passes the same each time.
  ReadLayout(const std::vector<StoredProperty>& stored, std::span<const CEPROPID> wanted, bool all,
             std::vector<Pick>& picks);

  std::size_t count() const { return picks_.size(); }
  DWORD bytesNeeded() const { return bytes_; }
  // Writes the values and their data into buffer, which holds bytesNeeded().
  void Fill(BYTE* buffer) const;

 private:
  std::vector<Pick>& picks_;
  DWORD bytes_ = 0;
};

// The layout of every property of a record in stored order, read straight
// from its stored bytes: a scan reads every record whole, and decoding each
// into a list of its values before laying them out would walk it twice more.
// Lays out exactly what ReadLayout lays out for all properties.
class WholeRecordLayout {
 public:
  // encoded must stay unchanged while the layout is used; valid() is false
  // when the bytes are damaged.
  explicit WholeRecordLayout(std::span<const BYTE> encoded);

  bool valid() const { return valid_; }
  std::size_t count() const { return count_; }
  DWORD bytesNeeded() const { return bytes_; }
  // Writes the values and their data into buffer, which holds bytesNeeded().
  void Fill(BYTE* buffer) const;

 private:
  std::span<const BYTE> encoded_;
  bool valid_ = true;
  std::size_t count_ = 0;
  DWORD bytes_ = 0;
};

}  // namespace quorix::objectstore
