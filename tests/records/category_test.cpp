// The category names read from the categories database, the joined names of an
// item's category bits, and the category bit sets of the settings' filters.
#include <gtest/gtest.h>

#include "find/records/category_bit_set.h"
#include "find/records/category_table.h"
#include "find/records/property_ids.h"
#include "temp_device.h"
#include "test_store.h"

namespace {

using records_test::TestDatabase;
using records_test::Values;

// Builds a complete record, name and number both present; tests that need one of them missing
// build their Values by hand instead.
Values Category(SHORT number, WideStringView name) {
  Values values;
  values.Text(PropertyId::CategoryName, name).Short(PropertyId::CategoryNumber, number);
  return values;
}

// Bit n goes to byte n / 8 under the mask 1 << (n % 8), low bit first: bit 9 sets 0x02 in byte 1.
// The bits may come in any order but must lie in 0 to bytes * 8 - 1, since the index is used as it
// is.
std::vector<BYTE> BitsSet(std::size_t bytes, std::initializer_list<int> bits) {
  std::vector<BYTE> set(bytes, 0);
  for (int bit : bits) set[bit / 8] |= static_cast<BYTE>(1 << (bit % 8));
  return set;
}

// The device is declared first so that it is there before the database and the table, and outlives
// both. The table starts closed: each test stores its records, then calls Open and Reload.
class CategoryTableTest : public ::testing::Test {
 protected:
  quorix::testing::TempDevice device_;
  TestDatabase categories_{u"\\Categories Database", PropertyId::CategoryName};
  CategoryTable table_;
};

// The table reads the categories sorted by name; the cases below store them in
// that order too, so that "later" means the same either way.
TEST_F(CategoryTableTest, KeepsNamedNumberedCategoriesAndTheLaterOfTwoNames) {
  categories_.Add(Category(0, u"Work"));
  categories_.Add(Category(2, u"Home"));
  categories_.Add(Values().Text(PropertyId::CategoryName, u"No number"));
  categories_.Add(Category(-1, u"Minus one"));
  categories_.Add(Category(5, u""));
  categories_.Add(Values().Short(PropertyId::CategoryNumber, 6));
  // Kids shares number 2 with Home and comes after it both as stored and by name, so it replaces
  // Home and the two count as one.
  categories_.Add(Category(2, u"Kids"));
  categories_.Add(Category(-3, u"Negative"));

  ASSERT_TRUE(table_.Open());
  ASSERT_TRUE(table_.Reload());
  // Eight records leave three names: the records without a number, with number -1, with an empty
  // name and without a name are passed over, and the two numbered 2 share an entry.
  EXPECT_EQ(table_.Size(), 3u);
  EXPECT_EQ(table_.Name(0), u"Work");
  EXPECT_EQ(table_.Name(2), u"Kids");
  EXPECT_EQ(table_.Name(-3), u"Negative");  // the number is sign-extended
  for (int missing : {-1, 1, 5, 6, 7}) EXPECT_EQ(table_.Name(missing), u"") << missing;
}

TEST_F(CategoryTableTest, AnEmptyOrMissingDatabaseLeavesTheNamesAsTheyWere) {
  const CEOID work = categories_.Add(Category(0, u"Work"));
  ASSERT_TRUE(table_.Open());
  ASSERT_TRUE(table_.Reload());
  categories_.Delete(work);
  // With no record left, Reload fails and keeps the old names rather than emptying the table.
  EXPECT_FALSE(table_.Reload());
  EXPECT_EQ(table_.Name(0), u"Work");

  // Closing, unlike a failed reload, drops the names.
  table_.Close();
  EXPECT_EQ(table_.Size(), 0u);
  EXPECT_FALSE(table_.Reload());
}

// Without the fixture the device has no categories database. The other calls may still be made
// after a failed Open.
TEST(CategoryTableWithoutDatabase, CannotOpenAndFindsNothing) {
  quorix::testing::TempDevice device;
  CategoryTable table;
  EXPECT_FALSE(table.Open());
  EXPECT_FALSE(table.Reload());
  EXPECT_EQ(table.Name(0), u"");
}

TEST_F(CategoryTableTest, ARecordTooBigForTheReadBufferEndsTheReloadWithTheNamesBeforeIt) {
  categories_.Add(Category(0, u"Errands"));
  categories_.Add(Category(1, u"Home"));
  categories_.Add(Category(2, WideString(1100, u'n')));  // 2,200 bytes of name alone
  categories_.Add(Category(3, u"Work"));
  ASSERT_TRUE(table_.Open());
  // Failure does not mean an untouched table here: the two names read before the big record are in
  // it. Reading stops at that record instead of skipping it, so number 3 has no name.
  EXPECT_FALSE(table_.Reload());
  EXPECT_EQ(table_.Size(), 2u);
  EXPECT_EQ(table_.Name(0), u"Errands");
  EXPECT_EQ(table_.Name(1), u"Home");
  EXPECT_EQ(table_.Name(3), u"");
}

TEST_F(CategoryTableTest, JoinsTheNamesOfTheSetBitsInBitOrder) {
  categories_.Add(Category(0, u"Work"));
  categories_.Add(Category(2, u"Home"));
  categories_.Add(Category(9, u"Travel"));
  ASSERT_TRUE(table_.Open());
  ASSERT_TRUE(table_.Reload());

  struct Case {
    std::vector<BYTE> bits;
    const char16_t* joined;
    BOOL anySet;
  };
  // A comma goes between set bits even when one has no name, hence the two commas for bits 0, 1
  // and 2. The return value tells whether a bit is set, not whether there is text: bit 1 alone
  // gives TRUE with an empty text.
  const Case cases[] = {
      {BitsSet(4, {0, 2}), u"Work,Home", TRUE},
      {BitsSet(4, {2, 0}), u"Work,Home", TRUE},
      {BitsSet(4, {0, 1, 2}), u"Work,,Home", TRUE},  // bit 1 has no name
      {BitsSet(4, {1}), u"", TRUE},
      {BitsSet(4, {9, 0}), u"Work,Travel", TRUE},
      {BitsSet(4, {}), u"", FALSE},
  };
  for (const Case& c : cases) {
    // The old text shows that JoinNames replaces what it is given, also when the result is empty.
    WideString text = u"stale";
    EXPECT_EQ(table_.JoinNames(c.bits.data(), static_cast<DWORD>(c.bits.size()), text), c.anySet);
    EXPECT_EQ(text, c.joined);
  }
}

TEST_F(CategoryTableTest, TheJoinedTextStaysWithin1023Units) {
  categories_.Add(Category(0, WideString(400, u'a')));
  categories_.Add(Category(1, WideString(400, u'b')));
  categories_.Add(Category(2, WideString(400, u'c')));  // does not fit after a and b
  categories_.Add(Category(3, u"x"));                   // still fits
  categories_.Add(Category(4, WideString(219, u'y')));  // fills the text to exactly 1023
  categories_.Add(Category(5, u"z"));                   // neither comma nor name fits
  ASSERT_TRUE(table_.Open());
  ASSERT_TRUE(table_.Reload());

  const std::vector<BYTE> bits = BitsSet(4, {0, 1, 2, 3, 4, 5});
  WideString text;
  ASSERT_TRUE(table_.JoinNames(bits.data(), 4, text));
  // 400 + 1 + 400 is 801 units. The c name would make 1202, so it is left out whole with its
  // comma, but the join goes on: ",x" makes 803, and a comma with 219 units makes 1023.
  const WideString expected = WideString(400, u'a') + u"," + WideString(400, u'b') + u",x," + WideString(219, u'y');
  EXPECT_EQ(text.size(), 1023u);
  EXPECT_EQ(text, expected);
}

// ---- CategoryBitSet -----------------------------------------------------------

TEST(CategoryBitSet, AcceptsOnlyWholeWordsOfBytes) {
  const std::vector<BYTE> bytes = BitsSet(8, {1});
  CategoryBitSet set;
  EXPECT_FALSE(set.IsValid());
  // Six bytes are refused although even, because the length must be a non-zero multiple of four.
  EXPECT_FALSE(set.Assign(bytes.data(), 6));
  EXPECT_FALSE(set.IsValid());
  EXPECT_FALSE(set.Assign(bytes.data(), 0));
  EXPECT_FALSE(set.Assign(nullptr, 8));
  EXPECT_EQ(set.Count(), 0);
  EXPECT_FALSE(set.Test(1));

  ASSERT_TRUE(set.Assign(bytes.data(), 8));
  EXPECT_TRUE(set.Test(1));
  EXPECT_EQ(set.Length(), 8u);
  // A failed Assign drops the earlier copy.
  EXPECT_FALSE(set.Assign(bytes.data(), 5));
  EXPECT_FALSE(set.Test(1));
  EXPECT_EQ(set.Length(), 0u);
}

TEST(CategoryBitSet, TestsOnlyBitsInsideTheSet) {
  // These are the first and last bits of a byte, the first of the next byte and the last of the
  // set, where a wrong shift or index shows.
  const std::vector<BYTE> bytes = BitsSet(4, {0, 7, 8, 31});
  CategoryBitSet set;
  ASSERT_TRUE(set.Assign(bytes.data(), 4));
  for (int bit = 0; bit < 32; ++bit) {
    EXPECT_EQ(set.Test(bit), bit == 0 || bit == 7 || bit == 8 || bit == 31 ? TRUE : FALSE) << bit;
  }
  // In C++ -1 / 8 is 0, so a check of the byte index alone would let -1 through; the bit number
  // itself must be checked.
  for (int outside : {-1, -8, 32, 33, 1000}) EXPECT_FALSE(set.Test(outside)) << outside;
}

TEST(CategoryBitSet, CountsTheSetBits) {
  CategoryBitSet set;
  const std::vector<BYTE> sparse = BitsSet(128, {3, 100});
  ASSERT_TRUE(set.Assign(sparse.data(), 128));
  EXPECT_EQ(set.Count(), 2);

  // 128 bytes hold bits 0 to 1023, so this is the top bit of the last byte, missed by a count that
  // stops early.
  const std::vector<BYTE> lastBit = BitsSet(128, {1023});
  ASSERT_TRUE(set.Assign(lastBit.data(), 128));
  EXPECT_EQ(set.Count(), 1);

  const std::vector<BYTE> none = BitsSet(8, {});
  ASSERT_TRUE(set.Assign(none.data(), 8));
  EXPECT_EQ(set.Count(), 0);

  set.Release();
  EXPECT_FALSE(set.IsValid());
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.Bytes(), nullptr);
}

TEST(CategoryBitSet, KeepsItsOwnCopy) {
  std::vector<BYTE> bytes = BitsSet(4, {5});
  CategoryBitSet set;
  ASSERT_TRUE(set.Assign(bytes.data(), 4));
  // A set that kept only the caller's pointer would now read zeros and lose bit 5.
  bytes.assign(4, 0);
  EXPECT_TRUE(set.Test(5));
}

}  // namespace
