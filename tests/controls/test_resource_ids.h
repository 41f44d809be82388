// The ids of the test resource library (test_resources.cpp), shared with the tests.
#pragma once

// Numbers shared by the resource tables and the code that looks them up, so both sides agree on
// one definition.
constexpr unsigned short kStringTitle = 63651;
constexpr unsigned short kStringSearching = 63664;
constexpr unsigned short kDialogAll = 624;
constexpr unsigned short kMenuBar = 316;
constexpr unsigned short kCommandDone = 40001;
constexpr unsigned short kCommandOptions = 42109;
constexpr unsigned short kCommandAbout = 40003;

constexpr int kEditId = 1000;
constexpr int kLabelId = 1015;
constexpr int kPushId = 1004;
constexpr int kOwnerDrawnId = 1014;
// First of three consecutive ids: the radio buttons also take 1011 and 1012, so nothing else may
// use those.
constexpr int kRadioFirst = 1010;
constexpr int kCheckId = 1013;
constexpr int kComboEditId = 1020;
constexpr int kComboListId = 1001;
constexpr int kListId = 1002;
