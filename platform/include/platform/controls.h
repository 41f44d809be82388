// The platform's controls: static, button, edit, combo box, list view and its
// header, with the styles, messages, notifications and records the programs
// use. Numeric values are the platform's. Controls notify their parent with
// WM_COMMAND (MAKELONG(id, code), the control) or WM_NOTIFY (an NMHDR record).
//
// The classes exist once InitCommonControlsEx (or any dialog, message box or
// menu bar) has run; a program that creates controls with CreateWindowExW
// alone calls InitCommonControls first.
//
// Example: a report-view list with one column and full-row selection.
//   HWND list = GetDlgItem(dialog, 1002);
//   LVCOLUMNW column{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, 200, const_cast<LPWSTR>(u"Results")};
//   ListView_InsertColumn(list, 0, &column);
//   ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
#pragma once

#include "platform/image_list.h"
#include "platform/windows.h"

// ---- registration ------------------------------------------------------------------
struct INITCOMMONCONTROLSEX {
  // By the platform's convention the caller stores sizeof(INITCOMMONCONTROLSEX) here before the
  // call.
  DWORD dwSize;
  DWORD dwICC;
};
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x0001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x0002;
constexpr DWORD ICC_BAR_CLASSES = 0x0004;
constexpr DWORD ICC_TAB_CLASSES = 0x0008;
constexpr DWORD ICC_UPDOWN_CLASS = 0x0010;
constexpr DWORD ICC_PROGRESS_CLASS = 0x0020;
constexpr DWORD ICC_DATE_CLASSES = 0x0100;
// Registers every control class of the layer (the flags choose nothing more).
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();

inline constexpr LPCWSTR WC_STATIC = u"STATIC";
inline constexpr LPCWSTR WC_BUTTON = u"BUTTON";
inline constexpr LPCWSTR WC_EDIT = u"EDIT";
inline constexpr LPCWSTR WC_COMBOBOX = u"COMBOBOX";
inline constexpr LPCWSTR WC_LISTVIEW = u"SysListView32";
inline constexpr LPCWSTR WC_HEADER = u"SysHeader32";

// ---- owner drawing -------------------------------------------------------------------
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x1;
constexpr UINT ODA_SELECT = 0x2;
constexpr UINT ODA_FOCUS = 0x4;
// These are independent bits and several can be set at once, so test itemState with & and not with
// ==. A pressed button that also has the focus gives 0x1 | 0x10 = 0x11.
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_GRAYED = 0x2;
constexpr UINT ODS_DISABLED = 0x4;
constexpr UINT ODS_CHECKED = 0x8;
constexpr UINT ODS_FOCUS = 0x10;

// The record a parent receives through the lParam of WM_DRAWITEM for a BS_OWNERDRAW button.
// itemAction (ODA_*) says why drawing is asked for, itemState (ODS_*) how the button should look
// afterwards. rcItem is in the coordinates of hDC, and the handler leaves the device context as it
// found it, because it belongs to the caller.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  DWORD_PTR itemData;
};

// ---- static ------------------------------------------------------------------------
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
// Shows "&" as an ordinary character instead of underlining the one after it. Text that comes from
// data, such as a file name, needs this style to appear unchanged.
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr DWORD SS_CENTERIMAGE = 0x0200;
// Has the same value as BN_CLICKED, so the code in WM_COMMAND does not tell a label from a button;
// the handler has to look at the id or the control. A label sends it when it has SS_NOTIFY.
constexpr WORD STN_CLICKED = 0;

// ---- buttons -----------------------------------------------------------------------
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_3STATE = 0x0005;
constexpr DWORD BS_AUTO3STATE = 0x0006;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_OWNERDRAW = 0x000B;
// The button kinds above are numbers in the low four bits, not flags: BS_AUTOCHECKBOX (3) contains
// the bits of both BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2). Mask first, then compare: a style of
// 0x50010003 & 0x000F gives 3, an automatic check box.
constexpr DWORD BS_TYPEMASK = 0x000F;
// A button needs this style to send BN_SETFOCUS and BN_KILLFOCUS; BN_CLICKED comes without it.
constexpr DWORD BS_NOTIFY = 0x4000;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;

// The check state is a number in the low two bits, while BST_PUSHED and BST_FOCUS are flags added
// to it in the answer to BM_GETSTATE. An answer of 0x9 is a checked button with the focus, so take
// & 0x3 before comparing with BST_CHECKED.
constexpr UINT BST_UNCHECKED = 0x0;
constexpr UINT BST_CHECKED = 0x1;
constexpr UINT BST_INDETERMINATE = 0x2;
constexpr UINT BST_PUSHED = 0x4;
constexpr UINT BST_FOCUS = 0x8;

constexpr WORD BN_CLICKED = 0;
constexpr WORD BN_SETFOCUS = 6;
constexpr WORD BN_KILLFOCUS = 7;

// ---- edit --------------------------------------------------------------------------
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
// A second name for the same number, so one switch cannot have a case for each.
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;

constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
// Despite its higher number this comes before EN_CHANGE: it is sent when the text has changed but
// is not yet redrawn, EN_CHANGE after the redraw.
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;

// ---- combo box ---------------------------------------------------------------------
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
// The kind is a number in the low two bits, and this one equals CBS_SIMPLE | CBS_DROPDOWN. Testing
// a style for CBS_DROPDOWN with & alone would therefore also accept a drop-down list; compare
// style & 0x3 instead.
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;

constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
// The message carries no buffer size, so ask CB_GETLBTEXTLEN first and give room for that many
// units plus the terminating zero.
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr LRESULT CB_OKAY = 0;
// Also the answer of CB_GETCURSEL when nothing is selected, so check for it before using the
// result as an index. Item data of -1 cannot be told from this error in the answer to
// CB_GETITEMDATA.
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

// ---- common notifications and custom draw -------------------------------------------
constexpr UINT NM_FIRST = 0;
// The subtraction is unsigned and wraps on purpose: 0 - 2 gives 0xFFFFFFFE, the platform's -2 as a
// UINT. Compare these codes as UINT, without widening a signed value.
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;

constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_ITEM = 0x00010000;
// A stage is a combination: 0x00010000 | 0x00000001 = 0x00010001 here, and 0x00030001 once
// CDDS_SUBITEM is added. Compare the whole dwDrawStage, since testing CDDS_PREPAINT with & would
// match the control, item and subitem stages alike.
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
constexpr DWORD CDDS_SUBITEM = 0x00020000;

// The handler's answers to NM_CUSTOMDRAW. Item stages arrive if the handler answered
// CDRF_NOTIFYITEMDRAW at CDDS_PREPAINT, so leaving that out silently stops all colouring of rows.
// A dialog procedure gives the answer through DWL_MSGRESULT and returns non-zero.
constexpr LRESULT CDRF_DODEFAULT = 0x00;
constexpr LRESULT CDRF_NEWFONT = 0x02;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;

constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_GRAYED = 0x0002;
constexpr UINT CDIS_DISABLED = 0x0004;
constexpr UINT CDIS_CHECKED = 0x0008;
constexpr UINT CDIS_FOCUS = 0x0010;

// hdr comes first so that the lParam of WM_NOTIFY can be read as an NMHDR before the code is
// known. For a list view's item stages dwItemSpec is the row index and lItemlParam the row's own
// lParam.
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};

// ---- list view ---------------------------------------------------------------------
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
// The views are numbers, not flags: LVS_LIST (3) equals LVS_REPORT | LVS_SMALLICON, and LVS_ICON
// is 0. Mask the style with this before comparing.
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_NOSCROLL = 0x2000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

// Extended styles are set with LVM_SETEXTENDEDLISTVIEWSTYLE and do not belong in the window style,
// where the same bits mean something else: this value is also LVS_REPORT.
constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x00000040;

constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_SCROLL = LVM_FIRST + 20;
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;

constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;

constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;

constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int LVIR_SELECTBOUNDS = 3;

constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
// A mask of both parts (0x6), while a hit reports the part that was met. Test (flags &
// LVHT_ONITEM) != 0; comparing with == would miss a hit on the label, which is 0x4.
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL;

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;

// Wraps like NM_FIRST: 0U - 100U is 0xFFFFFF9C, and LVN_ITEMCHANGED is one less, 0xFFFFFF9B. The
// codes count downwards, and the list's lowest, -177, stays clear of the header's range, which
// begins at -300.
constexpr UINT LVN_FIRST = 0U - 100U;
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;
constexpr UINT LVN_GETDISPINFOW = LVN_FIRST - 77;

// A row's text given as this pointer is kept by the list's owner: the list asks
// for it with LVN_GETDISPINFOW whenever it needs it and keeps no copy.
inline const LPWSTR LPSTR_TEXTCALLBACKW = reinterpret_cast<LPWSTR>(~UINT_PTR{0});

// One record serves for inserting, setting and reading a row. mask (LVIF_*) names the fields that
// count, so a field filled in without its bit is ignored. iSubItem 0 is the row itself, higher
// numbers its further columns.
struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  // Text to store, or when reading, the caller's buffer with cchTextMax units of room. It may also
  // be LPSTR_TEXTCALLBACKW, which is a marker and not an address, so compare with that before
  // following the pointer.
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};

// mask (LVCF_*) names the fields that count. Keep the order of the fields: callers fill the record
// by position, as in the example at the top, where {7, LVCFMT_LEFT, 200, text} sets mask, fmt, cx
// and pszText.
struct LVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
};

// The caller fills pt in the list's client coordinates and sends LVM_HITTEST, which fills in the
// rest; iItem is -1 when no row is there.
struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};

// For LVN_ITEMCHANGED, uChanged holds LVIF_* bits and the two states hold LVIS_* bits. A row has
// just become selected when uNewState & ~uOldState contains LVIS_SELECTED: from 0x1 to 0x3 leaves
// 0x2. Without that comparison a handler would also react to a mere change of focus.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};

// LVN_GETDISPINFOW: item.mask says what is asked (LVIF_TEXT), item.iItem and
// item.lParam which row; the owner copies the text into item.pszText (room for
// item.cchTextMax units with the terminating zero).
struct NMLVDISPINFOW {
  NMHDR hdr;
  LVITEMW item;
};

// Begins with the same fields in the same order as NMLISTVIEW and adds uKeyFlags, so code that
// reads the record as either type finds the common fields. Keep the two in step.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};

// Names the key but no row; a handler that needs the row can ask ListView_GetNextItem(list, -1,
// LVNI_FOCUSED).
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// The handler writes clrText and clrTextBk at an item's prepaint stage and the list draws with
// them after it returns. iSubItem has meaning at stages that include CDDS_SUBITEM.
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
};

// ---- header ------------------------------------------------------------------------
constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;
constexpr UINT HDM_INSERTITEMW = HDM_FIRST + 10;
constexpr UINT HDM_GETITEMW = HDM_FIRST + 11;
constexpr UINT HDM_SETITEMW = HDM_FIRST + 12;

// These bits differ from the list view's for the same fields: text is 0x0002 here but LVCF_TEXT is
// 0x0004, so a mask cannot be passed from an LVCOLUMNW to an HDITEMW.
constexpr UINT HDI_WIDTH = 0x0001;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_CENTER = 0x0002;
// A flag joined to one of the alignment numbers above: 0x4000 | 0x0002 = 0x4002 is centred text.
constexpr int HDF_STRING = 0x4000;

constexpr UINT HDN_FIRST = 0U - 300U;
constexpr UINT HDN_ITEMCHANGINGW = HDN_FIRST - 20;
constexpr UINT HDN_ITEMCHANGEDW = HDN_FIRST - 21;
constexpr UINT HDN_ITEMCLICKW = HDN_FIRST - 22;
constexpr UINT HDN_DIVIDERDBLCLICKW = HDN_FIRST - 25;
constexpr UINT HDN_BEGINTRACKW = HDN_FIRST - 26;
constexpr UINT HDN_ENDTRACKW = HDN_FIRST - 27;
constexpr UINT HDN_TRACKW = HDN_FIRST - 28;

struct HDITEMW {
  UINT mask;
  int cxy;
  LPWSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
};

struct NMHEADERW {
  NMHDR hdr;
  int iItem;
  int iButton;
  // Can be null for notifications that concern no change to the item, such as a click. When
  // present, its own mask says which fields are valid.
  HDITEMW* pitem;
};

// ---- scroll bars (of the list view) -----------------------------------------------
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGEDOWN = 3;
// While the thumb is dragged this comes repeatedly, with the position in the high word of wParam
// and so limited to 16 bits; SB_THUMBPOSITION comes when it is let go.
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_ENDSCROLL = 8;

// ---- the platform's message macros for the list view ---------------------------------
inline LRESULT ListView_InsertColumn(HWND list, int index, const LVCOLUMNW* column) {
  return SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(column));
}
// The row's place is item->iItem, and iSubItem must be 0; the other columns are set afterwards
// with LVM_SETITEMW or LVM_SETITEMTEXTW. Use the index returned, with -1 meaning failure.
inline LRESULT ListView_InsertItem(HWND list, const LVITEMW* item) {
  return SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item));
}
// Before the call, set mask, iItem and iSubItem, for text also pszText and cchTextMax, and for
// state stateMask. Afterwards read the text through item->pszText, since the list may point it at
// other memory than the buffer given.
inline BOOL ListView_GetItem(HWND list, LVITEMW* item) {
  return static_cast<BOOL>(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL ListView_DeleteAllItems(HWND list) { return static_cast<BOOL>(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0)); }
inline int ListView_GetItemCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }
inline int ListView_GetCountPerPage(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0)); }
inline HWND ListView_GetHeader(HWND list) { return reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)); }
// Returns the image list that was set before for the same `which` (LVSIL_*), or null if there was
// none.
inline HIMAGELIST ListView_SetImageList(HWND list, HIMAGELIST images, int which) {
  return reinterpret_cast<HIMAGELIST>(
      SendMessageW(list, LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(images)));
}
// Changes just the state bits named in mask: state 0 with mask LVIS_SELECTED deselects the row and
// leaves its focus alone. An index of -1 stands for all rows. The record can live on the stack
// because SendMessageW returns after the list has handled it.
inline void ListView_SetItemState(HWND list, int index, UINT state, UINT mask) {
  LVITEMW item{};
  item.state = state;
  item.stateMask = mask;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}
inline UINT ListView_GetItemState(HWND list, int index, UINT mask) {
  return static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
}
inline BOOL ListView_GetItemRect(HWND list, int index, RECT* rect, int code) {
  // rect->left carries the wanted part (LVIR_*) in and the left edge out. It is overwritten before
  // the message is sent, so a failed call does not leave the caller's rectangle as it was.
  if (rect) rect->left = code;
  return static_cast<BOOL>(SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}
inline DWORD ListView_SetExtendedListViewStyle(HWND list, DWORD style) {
  // The zero wParam is an empty mask, which makes the list replace its whole extended style. After
  // 0x20 | 0x40 a call with LVS_EX_GRIDLINES alone leaves 0x1; to add a style, read the present
  // one with LVM_GETEXTENDEDLISTVIEWSTYLE and combine them.
  return static_cast<DWORD>(SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
}
inline BOOL ListView_SetColumnWidth(HWND list, int column, int width) {
  // The width travels in the low 16 bits of lParam, so anything above 65535 loses its upper part.
  return static_cast<BOOL>(SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELONG(static_cast<WORD>(width), 0)));
}
// The search begins after start, so -1 begins at the first row, and the result is -1 when no row
// is left. With rows 2 and 5 selected, passing each result back in with LVNI_SELECTED gives 2, 5
// and then -1. When deleting rows in such a loop, restart from -1, as later indices move down.
inline int ListView_GetNextItem(HWND list, int start, UINT flags) {
  return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(start), static_cast<LPARAM>(flags)));
}
