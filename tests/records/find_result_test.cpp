// FindResult and the note information it can own: starting values, ownership,
// the compact texts of a result, and the three-pointer texts inside a
// NoteFileInfo.
#include "find/records/find_result.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Checks the value types that carry one search result: the row with its record id or owned note,
// the shared text in its columns and the fixed strings of a note file. A result's item holds
// either a CEOID or a unique_ptr to a NoteFileInfo, and the accessor for the kind not held answers
// zero or null. Copies of a CompactText point at one text until one of them is assigned, while a
// copied NoteFileInfo gets storage of its own. The tests share no state and need no device.
TEST(FindResult, StartsAsAnEmptyMessageRowWithoutADate) {
  FindResult result;
  EXPECT_EQ(result.RecordId(), 0u);
  EXPECT_EQ(result.Note(), nullptr);
  EXPECT_EQ(result.kind, ItemKind::MessageRow);
  EXPECT_EQ(result.date, 0.0);
  EXPECT_TRUE(result.label.empty());
  EXPECT_TRUE(result.description.empty());
  EXPECT_TRUE(result.detail.empty());
}

// The numbers are pinned one by one, so inserting or reordering an enumerator fails here;
// MessageRow stays at -1, outside the run from 0 to 6.
TEST(FindResult, ItemKindsKeepTheirIconIndexes) {
  EXPECT_EQ(static_cast<int>(ItemKind::MessageRow), -1);
  EXPECT_EQ(static_cast<int>(ItemKind::AlarmNote), 0);
  EXPECT_EQ(static_cast<int>(ItemKind::Appointment), 1);
  EXPECT_EQ(static_cast<int>(ItemKind::Contact), 2);
  EXPECT_EQ(static_cast<int>(ItemKind::Task), 3);
  EXPECT_EQ(static_cast<int>(ItemKind::AllDayAppointment), 4);
  EXPECT_EQ(static_cast<int>(ItemKind::AlarmNoteNoId), 5);
  EXPECT_EQ(static_cast<int>(ItemKind::Note), 6);
}

// Counts the NoteFileInfos alive, to see that a result deletes its note through
// the virtual destructor.
struct CountedNote : NoteFileInfo {
  explicit CountedNote(int& alive) : alive_(alive) { ++alive_; }
  ~CountedNote() override { --alive_; }
  // Held by reference and written by the destructor, so the counter must outlive the note.
  int& alive_;
};

TEST(FindResult, ANoteResultOwnsItsNoteAndARecordResultOnlyAnId) {
  int alive = 0;
  {
    auto note = std::make_unique<FindResult>();
    auto info = std::make_unique<CountedNote>(alive);
    // Taken before ownership moves, to check later that the result holds this same object and not
    // a copy.
    NoteFileInfo* raw = info.get();
    note->item = std::unique_ptr<NoteFileInfo>(std::move(info));
    note->kind = ItemKind::Note;
    EXPECT_EQ(note->Note(), raw);
    EXPECT_EQ(note->RecordId(), 0u);
    EXPECT_EQ(alive, 1);
    // Moving the outer pointer hands over the whole result without touching the note: the count
    // stays 1 until moved leaves the block, then drops to 0.
    std::unique_ptr<FindResult> moved = std::move(note);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);

  FindResult record;
  record.item = CEOID{0x1234};
  record.kind = ItemKind::Contact;
  EXPECT_EQ(record.RecordId(), 0x1234u);
  EXPECT_EQ(record.Note(), nullptr);
}

TEST(CompactText, KeepsExactlyTheTextItWasGiven) {
  // The length is passed because the constructor that takes only a pointer would stop at the zero
  // and keep just "a".
  const WideString withZero(u"a\0b", 3);
  const WideString longText(5000, u'x');
  struct Case {
    const char* name;
    WideString text;
  } cases[] = {
      {"empty", u""}, {"one unit", u"A"}, {"a label", u"Contact"}, {"a zero inside", withZero}, {"long", longText},
      {"surrogates", u"\U0001F600 smile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompactText text = c.text;
    EXPECT_EQ(text.View(), WideStringView(c.text));
    EXPECT_EQ(text.size(), c.text.size());
    EXPECT_EQ(text.empty(), c.text.empty());
    // An assertion that ends the test, because the next line reads through this pointer, at index
    // 0 for the empty text.
    ASSERT_NE(text.c_str(), nullptr);
    EXPECT_EQ(text.c_str()[text.size()], u'\0');  // zero-terminated for drawing calls
    EXPECT_TRUE(text == c.text);
    const WideString back(text);
    EXPECT_EQ(back, c.text);
  }
}

TEST(CompactText, CopiesShareTheTextAndAssignmentReplacesOnlyItsOwn) {
  CompactText text = u"Lake, Ann";
  CompactText copy = text;
  EXPECT_TRUE(copy.SharesWith(text));
  EXPECT_EQ(copy.c_str(), text.c_str());
  text = u"Moor";
  EXPECT_FALSE(copy.SharesWith(text));
  EXPECT_EQ(copy, u"Lake, Ann");
  EXPECT_EQ(text, u"Moor");
  const CompactText sameWords = WideString(u"Lake, Ann");
  EXPECT_EQ(sameWords, copy);  // equal texts, whether shared or not
  EXPECT_FALSE(sameWords.SharesWith(copy));

  // The source lies inside the text being replaced, so its units must be taken over before the old
  // text is let go; "Moor" from index 1 gives "oor".
  text = text.View().substr(1);  // a view of its own units
  EXPECT_EQ(text, u"oor");
  text = text;
  EXPECT_EQ(text, u"oor");
  CompactText moved = std::move(copy);
  EXPECT_EQ(moved, u"Lake, Ann");
  text = WideString();
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.c_str()[0], u'\0');

  std::ostringstream out;
  out << moved;
  EXPECT_EQ(out.str(), "Lake, Ann");
}

// Results made on the workers share their label and are freed on the window's
// thread: the text lives until its last sharer, wherever that goes.
TEST(CompactText, SharersOnSeveralThreadsKeepTheTextUntilTheLast) {
  const CompactText label = u"Contact";
  constexpr int kThreads = 4;
  constexpr int kCopies = 20000;
  std::vector<std::vector<CompactText>> made(kThreads);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        // Four threads make 20000 copies each, 80000 sharers in all. Each thread appends only to
        // its own vector, which leaves the shared text as the one thing they contend for.
        for (int i = 0; i < kCopies; ++i) made[static_cast<std::size_t>(t)].push_back(label);
      });
    for (std::thread& thread : threads) thread.join();
  }
  {
    std::vector<std::thread> threads;
    for (auto& copies : made) threads.emplace_back([&copies] { copies.clear(); });
    for (std::thread& thread : threads) thread.join();
  }
  EXPECT_EQ(label, u"Contact");

  // Every sharer but one let go on other threads; the last one frees it.
  auto last = std::make_unique<CompactText>(label);
  std::thread([copy = CompactText(label)] { EXPECT_EQ(copy, u"Contact"); }).join();
  EXPECT_TRUE(last->SharesWith(label));
  EXPECT_EQ(*last, u"Contact");
}

TEST(NoteFileInfo, StartsEmptyWithTheNoDateAlarmTime) {
  NoteFileInfo info;
  for (const FixedLayoutString* text : {&info.fileName, &info.folder, &info.title, &info.dateText}) {
    EXPECT_TRUE(text->Empty());
    ASSERT_NE(text->c_str(), nullptr);  // an empty text still has its zero
    EXPECT_EQ(text->c_str()[0], u'\0');
  }
  EXPECT_EQ(info.noteKind, 0);
  EXPECT_EQ(info.alarmTime.wYear, 4501);
  EXPECT_EQ(info.alarmTime.wMonth, 1);
  EXPECT_EQ(info.alarmTime.wDay, 1);
  EXPECT_EQ(info.alarmTime.wDayOfWeek, 0);
  // The parts are unsigned, so the sum is zero only when each of them is zero.
  EXPECT_EQ(info.alarmTime.wHour + info.alarmTime.wMinute + info.alarmTime.wSecond + info.alarmTime.wMilliseconds, 0);
  EXPECT_EQ(info.alarmId, 0u);
  const WCHAR zeroPath[MAX_PATH] = {};
  // Compares the whole buffer rather than its first unit, so leftovers behind a leading zero would
  // fail.
  EXPECT_EQ(std::memcmp(info.fullPath, zeroPath, sizeof zeroPath), 0);
}

TEST(NoteFileInfo, CopiesItsTextsDeeply) {
  NoteFileInfo info;
  info.title = u"Dentist";
  info.folder = u"\\My Documents\\";
  NoteFileInfo copy = info;
  info.title = u"Changed";
  EXPECT_EQ(copy.title, u"Dentist");
  EXPECT_EQ(copy.folder, u"\\My Documents\\");
  // Separate storage, not just different words: changing or destroying one must leave the other's
  // text intact.
  EXPECT_NE(copy.title.c_str(), info.title.c_str());
}

TEST(FixedLayoutString, KeepsAZeroAfterTheLastUnit) {
  FixedLayoutString text(u"Shopping");
  EXPECT_EQ(text.Length(), 8u);
  EXPECT_EQ(text.c_str()[8], u'\0');
  // Finds the end by looking for the zero, and must agree with the stored length of 8.
  EXPECT_EQ(WideLength(text.c_str()), 8u);

  // Source and target overlap here: the first 4 units of "Shopping" must survive the write and get
  // a new zero behind them.
  text = text.View().substr(0, 4);  // a view of its own storage
  EXPECT_EQ(text, u"Shop");
  text = text;
  EXPECT_EQ(text, u"Shop");
  text = u"";
  EXPECT_TRUE(text.Empty());
  EXPECT_EQ(text.c_str()[0], u'\0');
  EXPECT_EQ(text.ToWideString(), u"");
}

}  // namespace
