// The OptionsDialog: the modal, full-screen dialog of template 625 that the menu
// bar's Options command opens. It shows the stored find options (search in
// fields and notes, fields only or notes only; match case), clears the search
// history on request and, when its done button is pressed, stores what it shows.
// There is no cancel: done is the only way out, and it saves.
#pragma once

#include "platform/dialogs.h"

// Control ids of template 625.
constexpr int IDC_OPTIONS_CLEAR_HISTORY = 1004;
constexpr int IDC_OPTIONS_FIELDS_AND_NOTES = 1010;
constexpr int IDC_OPTIONS_FIELDS_ONLY = 1011;
constexpr int IDC_OPTIONS_NOTES_ONLY = 1012;
constexpr int IDC_OPTIONS_MATCH_CASE = 1013;

constexpr WORD OptionsDialogTemplate = 625;

// Runs the dialog over `owner` until its done button; returns the dialog's
// result (0), or -1 when it could not be made.
INT_PTR RunOptionsDialog(HINSTANCE resources, HWND owner);
