// RecordDigests: what the record matcher looks at in the hits of one scan, kept
// in memory so that the keystrokes after it re-test those hits without reading
// their records again.
//
// A record's digest holds, in the record's own order, the values the matcher
// acts on under the scan's search type (see RoleOfValue): the searched texts,
// kept as the text test sees them (case-folded unless match case is on, one
// byte per unit when every unit fits in one), the categories, notes and
// recurrence blobs, and the Recurring value. Nothing else of the record is kept.
//
// A set stands for its records only while their database is as it was at the
// scan and the find options are those it was made under: it carries the
// database's stamp and those options, and whoever re-tests from it checks both
// first (RecordDigests::StandsFor).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "find/records/record_hit.h"
#include "find/records/record_match.h"
#include "find/records/record_store.h"
#include "find/records/text_match.h"
#include "platform/object_store.h"
#include "platform/wide_string.h"

// A text of a digest: units of one byte (narrow) or of two.
struct DigestText {
  const BYTE* units = nullptr;
  DWORD length = 0;  // in units
  bool narrow = false;
  DWORD blockOffset = 0;  // a narrow text's place in its digest's block of narrow texts
};

// One value of a digest, as RecordDigests::Reader hands it out.
struct DigestValue {
  ValueRole role = ValueRole::Ignored;
  DigestText text;             // the text roles
  const BYTE* blob = nullptr;  // the blob roles
  DWORD blobLength = 0;
  SHORT recurring = 0;  // ValueRole::Recurring
};

// The find options a set of digests was made under.
struct DigestOptions {
  SearchSwitches switches;
  bool matchCase = false;

  bool operator==(const DigestOptions& other) const {
    return switches.fields == other.switches.fields && switches.notes == other.switches.notes &&
           matchCase == other.matchCase;
  }
};
// The options of the process find options now.
DigestOptions CurrentDigestOptions();

class RecordDigests {
 public:
  static constexpr std::uint32_t kNone = kNoDigest;
  // The most all digests of one scan hold; hits beyond it are re-read from the store.
  static constexpr std::size_t kDefaultBudget = std::size_t{8} << 20;
  // The most one record's digest holds (a record with long notes is re-read).
  static constexpr std::size_t kMaxDigestBytes = 8 << 10;

  RecordDigests(const DatabaseStamp& stamp, const DigestOptions& options,
                std::size_t budget = kDefaultBudget);

  // Whether the digests still give what reading their records would: the
  // database has the same stamp and the options are the same.
  bool StandsFor(const DatabaseStamp& now, const DigestOptions& options) const {
    return stamp_ == now && options_ == options;
  }
  const DigestOptions& options() const { return options_; }
  // The bytes the digests take.
  std::size_t Bytes() const { return chunks_.size() * kChunkBytes; }

  // Keeps the digest of a record's values; returns where it lies, or kNone when
  // it is not kept (too large, or the budget is spent).
  std::uint32_t Add(std::span<const CEPROPVAL> values);

  // Hands out the values of one digest in order.
  class Reader {
   public:
    // False after the last value.
    bool Next(DigestValue& value);
    // The digest's narrow texts one after another, each followed by a 0.
    const BYTE* Block() const { return block_; }
    std::size_t BlockLength() const { return blockLength_; }
    // Every value of the digest is a narrow text: the block tells all about them.
    bool NarrowTextsOnly() const { return narrowTextsOnly_; }

   private:
    friend class RecordDigests;
    explicit Reader(const BYTE* at);
    const BYTE* block_ = nullptr;
    std::size_t blockLength_ = 0;
    bool narrowTextsOnly_ = false;
    const BYTE* nextNarrow_ = nullptr;
    const BYTE* at_ = nullptr;
  };
  // at is a position Add returned.
  Reader Read(std::uint32_t at) const;

 private:
  static constexpr std::size_t kChunkBytes = 64 << 10;

  DatabaseStamp stamp_;
  DigestOptions options_;
  std::size_t budget_;
  std::vector<std::unique_ptr<BYTE[]>> chunks_;
  std::size_t usedInLastChunk_ = kChunkBytes;
  bool AppendText(ValueRole role, WideStringView text);

  // The digest being encoded.
  std::vector<BYTE> pendingBlock_;
  std::vector<BYTE> pendingValues_;
};

// A search text made ready to be found in the texts of digests made under
// the given match case; searchText is folded unless match case is on, as the
// matchers expect it.
class DigestSearch {
 public:
  static constexpr std::size_t kNotInBlock = static_cast<std::size_t>(-1);
  static constexpr std::size_t kTestEachText = static_cast<std::size_t>(-2);

  DigestSearch(WideStringView searchText, bool matchCase);
  // Where the search text is first found in the block of a digest's narrow
  // texts: an offset, kNotInBlock, or kTestEachText when the block cannot tell.
  std::size_t FirstInBlock(const RecordDigests::Reader& reader) const;
  // The test TextContains makes, on a text as a digest keeps it; firstInBlock is
  // what FirstInBlock gave for the text's digest.
  bool FoundIn(const DigestText& text, std::size_t firstInBlock) const;
  // The search text made ready for the texts a digest keeps as the record holds
  // them (the joined category names), under the digests' match case.
  const TextSearch& Search() const { return search_; }

 private:
  TextSearch search_;
  // The digests' texts are folded already (unless match case is on): their
  // units are compared with the search text's as they are.
  TextSearch unitForUnit_;
  bool hasNarrow_ = false;  // every unit of the text fits in one byte and is not 0
};
