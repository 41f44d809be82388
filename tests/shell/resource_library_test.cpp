// quorixres as the find tool reads it: every string id the tool uses has a
// text, LoadResourceString gives the library's text (and the empty text for an
// id it lacks), and templates 624 and 625 and menu 316 carry the ids and styles
// the find tool's code relies on.
#include <gtest/gtest.h>

#include <set>

#include "find/shell/resource_strings.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/kernel.h"
#include "platform/resources.h"
#include "temp_device.h"

namespace {

// Each test loads the library afresh and registers it, so LoadResourceString and the direct
// lookups through library_ read the same module.
class ResourceLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryW(u"quorixres");
    // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
    // library_ before freeing it.
    ASSERT_NE(library_, nullptr);
    SetShellInstances(library_, nullptr);
  }
  void TearDown() override {
    // Unregistered before FreeLibrary, so the string lookup is not left with the handle of an
    // unloaded library.
    SetShellInstances(nullptr, nullptr);
    if (library_) FreeLibrary(library_);
  }

  // Gives the first control with this id, or null when either the template or the control is
  // absent. The pointer leads into the resource's own array, so callers must not free it.
  const QuorixDialogControl* Control(WORD dialog, WORD id) const {
    const QuorixDialogResource* resource = quorix::FindDialogResource(library_, dialog);
    if (!resource) return nullptr;
    for (unsigned i = 0; i < resource->controlCount; ++i)
      if (resource->controls[i].id == id) return &resource->controls[i];
    return nullptr;
  }

  // As a fixture member it is built before SetUp and destroyed after TearDown, so it outlasts the
  // loaded library.
  quorix::testing::TempDevice device_;
  HINSTANCE library_ = nullptr;
};

// Kept by hand: an id the tool starts to use is checked only once it is added here.
constexpr UINT UsedStringIds[] = {52000, 52001, 52002, 52003, 52004, 52005, 52012, 52013, 63604, 63651, 63652,
                                  63653, 63654, 63655, 63656, 63657, 63658, 63659, 63660, 63661, 63662, 63663,
                                  63664, 63665, 63666, 63667, 63749, 64391, 64923};

TEST_F(ResourceLibrary, HasATextForEveryStringIdTheFindToolUses) {
  for (UINT id : UsedStringIds) EXPECT_FALSE(WideView(LoadResourceString(id)).empty()) << "string " << id;
}

TEST_F(ResourceLibrary, LoadResourceStringGivesTheLibrarysOwnTextOrTheEmptyText) {
  // Compares addresses, not characters: with a null buffer LoadStringW returns a pointer to the
  // resource text, and LoadResourceString must hand out that same pointer, not a copy.
  EXPECT_EQ(LoadResourceString(63651), reinterpret_cast<LPCWSTR>(LoadStringW(library_, 63651, nullptr, 0)));
  EXPECT_EQ(WideView(LoadResourceString(63665)), u"Find");
  EXPECT_EQ(WideView(LoadResourceString(63666)), u"Stop");
  EXPECT_EQ(WideView(LoadResourceString(1)), u"");
  // With no library registered, even an id found above must give the empty text.
  SetShellInstances(nullptr, nullptr);
  EXPECT_EQ(WideView(LoadResourceString(63651)), u"");
}

TEST_F(ResourceLibrary, NoteLabelsDifferSoThatClearingResultsCanTellNotesApart) {
  std::set<WideString> labels = {WideString(LoadResourceString(63604)), WideString(LoadResourceString(63654)),
                                 WideString(LoadResourceString(64923)), WideString(LoadResourceString(63656)),
                                 WideString(LoadResourceString(63658)), WideString(LoadResourceString(63660)),
                                 WideString(LoadResourceString(63661))};
  // The set drops duplicates, so two equal labels would leave six. One absent text would still
  // count as a distinct, empty label; the test over UsedStringIds catches that.
  EXPECT_EQ(labels.size(), 7u);
}

TEST_F(ResourceLibrary, FormatStringsTakeTheirTextArguments) {
  EXPECT_EQ(WideView(LoadResourceString(63749)).find(u"%s"), 0u);
  WideStringView dayAndTime = LoadResourceString(64391);
  auto first = dayAndTime.find(u"%s");
  ASSERT_NE(first, WideStringView::npos);
  // Searching from first + 2 steps over the two characters of the first %s, so only a second one
  // satisfies this.
  EXPECT_NE(dayAndTime.find(u"%s", first + 2), WideStringView::npos);
}

struct ControlCase {
  WORD dialog;
  WORD id;
  const char16_t* className;
  DWORD requiredStyle;
  DWORD styleMask;  // the bits of requiredStyle that must match exactly
  bool visible;
};

TEST_F(ResourceLibrary, TemplatesHoldTheControlsTheDialogsExpect) {
  const ControlCase cases[] = {
      {624, 1000, WC_COMBOBOX, CBS_DROPDOWN, 0x3, true},
      {624, 1001, WC_COMBOBOX, CBS_DROPDOWNLIST, 0x3, true},
      {624, 1015, WC_STATIC, SS_NOTIFY, SS_NOTIFY, false},
      {624, 1014, WC_BUTTON, BS_OWNERDRAW, 0xF, false},
      {624, 1017, WC_STATIC, SS_NOTIFY, SS_NOTIFY, true},
      {624, 1016, WC_BUTTON, BS_OWNERDRAW, 0xF, true},
      {624, 1003, WC_BUTTON, BS_OWNERDRAW, 0xF, true},
      {624, 1002, WC_LISTVIEW, LVS_REPORT, LVS_TYPEMASK | LVS_NOCOLUMNHEADER, true},
      {624, 1006, WC_STATIC, 0, 0, true},
      {624, 1007, WC_STATIC, 0, 0, true},
      {625, 1010, WC_BUTTON, BS_AUTORADIOBUTTON, 0xF, true},
      {625, 1011, WC_BUTTON, BS_AUTORADIOBUTTON, 0xF, true},
      {625, 1012, WC_BUTTON, BS_AUTORADIOBUTTON, 0xF, true},
      {625, 1013, WC_BUTTON, BS_AUTOCHECKBOX, 0xF, true},
      {625, 1004, WC_BUTTON, BS_PUSHBUTTON, 0xF, true},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "template " << c.dialog << " control " << c.id);
    const QuorixDialogControl* control = Control(c.dialog, c.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(WideView(control->className), WideView(c.className));
    // The low style bits are a number, not flags: CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST 3, so
    // testing bit 2 alone would accept both, while the mask 0x3 tells them apart. A mask bit
    // missing from requiredStyle must be clear, as LVS_NOCOLUMNHEADER for 1002; a zero mask
    // accepts any style.
    EXPECT_EQ(control->style & c.styleMask, c.requiredStyle & c.styleMask);
    EXPECT_EQ((control->style & WS_VISIBLE) != 0, c.visible);
  }
}

TEST_F(ResourceLibrary, SelectorLabelsLieWhereTheirComboBoxesLie) {
  for (auto [box, label] : {std::pair<WORD, WORD>{1000, 1015}, {1001, 1017}}) {
    const QuorixDialogControl* combo = Control(624, box);
    const QuorixDialogControl* text = Control(624, label);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(combo->x, text->x);
    EXPECT_LE(combo->y, text->y);
    // Measured from the combo's top because a drop-down's template height includes its opened
    // list. A label 2 units down and 10 high ends at 12 and passes; one 13 high ends at 15 and
    // fails.
    EXPECT_LE(text->y + text->cy, combo->y + 14);
  }
}

TEST_F(ResourceLibrary, MenuBarOffersTheOptionsCommand) {
  const QuorixMenuResource* menu = quorix::FindMenuResource(library_, 316);
  ASSERT_NE(menu, nullptr);
  bool found = false;
  // Any entry with the command will do; its position in the menu is not checked.
  for (unsigned i = 0; i < menu->count; ++i) found = found || menu->items[i].command == 42109;
  EXPECT_TRUE(found);
}

}  // namespace
