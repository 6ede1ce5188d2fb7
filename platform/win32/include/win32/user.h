// The window manager beyond creation and messages: the window tree (parents, owners, order),
// enabled and visible states, focus, activation, capture, geometry, window text, the keyboard
// state, the standard controls (static, button, edit, list box, combo box, tab control) and the
// dialog manager (templates, keyboard navigation, default and cancel buttons).
// No screen: a window is its state; positions are numbers, painting is recorded (win32/gdi.h).
#pragma once

#include "win32/api.h"
#include "win32/gdi.h"

using LPINT = int*;
constexpr LONG ERROR_CONTROL_ID_NOT_FOUND = 1421;

using LPCRECT = const RECT*;
using LPPOINT = POINT*;

// ---- messages ----------------------------------------------------------------------------------
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_SYSCOMMAND 0x0112
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216

#define WA_INACTIVE 0
#define WA_ACTIVE 1

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))

// ---- virtual keys ------------------------------------------------------------------------------
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02

// ---- styles ------------------------------------------------------------------------------------
#define WS_MINIMIZE 0x20000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_CONTROLPARENT 0x00010000u

#define SW_SHOWNORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOWNA 8
#define SW_RESTORE 9

// ---- the window tree ---------------------------------------------------------------------------
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3
#define GWLP_HWNDPARENT (-8)

// A child window's parent; for a top-level window its owner (as on the platform).
WIN32_API HWND GetParent(HWND hwnd);
WIN32_API HWND SetParent(HWND hwnd, HWND parent);
WIN32_API HWND GetWindow(HWND hwnd, UINT relation);
WIN32_API HWND GetAncestor(HWND hwnd, UINT flags);
WIN32_API HWND GetTopWindow(HWND hwnd);
WIN32_API BOOL IsChild(HWND parent, HWND hwnd);
WIN32_API HWND GetDesktopWindow();
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// Every descendant, depth first, in creation order.
WIN32_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
WIN32_API int GetClassNameW(HWND hwnd, LPWSTR buffer, int size);
WIN32_API LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- state -------------------------------------------------------------------------------------
WIN32_API BOOL EnableWindow(HWND hwnd, BOOL enable);  // answers whether it was disabled before
WIN32_API BOOL IsWindowEnabled(HWND hwnd);
WIN32_API BOOL IsWindowVisible(HWND hwnd);  // visible itself and all its ancestors
WIN32_API HWND SetFocus(HWND hwnd);         // sends WM_KILLFOCUS then WM_SETFOCUS
WIN32_API HWND GetFocus();
WIN32_API HWND SetActiveWindow(HWND hwnd);
WIN32_API HWND GetActiveWindow();
WIN32_API BOOL SetForegroundWindow(HWND hwnd);
WIN32_API HWND GetForegroundWindow();
WIN32_API HWND SetCapture(HWND hwnd);
WIN32_API BOOL ReleaseCapture();
WIN32_API HWND GetCapture();
WIN32_API SHORT GetKeyState(int virtualKey);  // high bit: down, as of the last input message taken
WIN32_API SHORT GetAsyncKeyState(int virtualKey);
WIN32_API BOOL GetCursorPos(POINT* point);
WIN32_API BOOL SetCursorPos(int x, int y);

// ---- text --------------------------------------------------------------------------------------
// Through WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH, so subclassed windows are asked.
WIN32_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
WIN32_API int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
WIN32_API int GetWindowTextLengthW(HWND hwnd);

// ---- geometry: a child's rectangle is in its parent's client coordinates ----------------------
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOOWNERZORDER 0x0200u
#define HWND_TOP (static_cast<HWND>(nullptr))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
WIN32_API BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
WIN32_API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
WIN32_API BOOL GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
WIN32_API BOOL GetClientRect(HWND hwnd, RECT* rect);  // (0, 0, width, height): no frames
WIN32_API BOOL ClientToScreen(HWND hwnd, POINT* point);
WIN32_API BOOL ScreenToClient(HWND hwnd, POINT* point);
WIN32_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
WIN32_API HWND WindowFromPoint(POINT point);
WIN32_API BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
WIN32_API BOOL ValidateRect(HWND hwnd, const RECT* rect);
WIN32_API BOOL RedrawWindow(HWND hwnd, const RECT* rect, void* region, UINT flags);
WIN32_API int GetSystemMetrics(int index);
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

// ---- standard controls -------------------------------------------------------------------------
// Class names: "Static", "Button", "Edit", "ListBox", "ComboBox", "SysTabControl32", "ScrollBar".
#define SS_LEFT 0x0000u
#define SS_CENTER 0x0001u
#define SS_RIGHT 0x0002u
#define SS_ICON 0x0003u
#define SS_BITMAP 0x000Eu
#define SS_NOTIFY 0x0100u
#define SS_SUNKEN 0x1000u

#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_CHECKBOX 0x0002u
#define BS_AUTOCHECKBOX 0x0003u
#define BS_RADIOBUTTON 0x0004u
#define BS_3STATE 0x0005u
#define BS_AUTO3STATE 0x0006u
#define BS_GROUPBOX 0x0007u
#define BS_AUTORADIOBUTTON 0x0009u
#define BS_OWNERDRAW 0x000Bu
#define BS_TYPEMASK 0x000Fu
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5

#define ES_LEFT 0x0000u
#define ES_MULTILINE 0x0004u
#define ES_UPPERCASE 0x0008u
#define ES_PASSWORD 0x0020u
#define ES_AUTOHSCROLL 0x0080u
#define ES_READONLY 0x0800u
#define ES_NUMBER 0x2000u
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETREADONLY 0x00CF
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400

#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_MULTIPLESEL 0x0008u
#define LBS_OWNERDRAWFIXED 0x0010u
#define LBS_HASSTRINGS 0x0040u
#define LBS_USETABSTOPS 0x0080u
#define LBS_EXTENDEDSEL 0x0800u
#define LBS_STANDARD 0x00A00003u
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

#define CBS_SIMPLE 0x0001u
#define CBS_DROPDOWN 0x0002u
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_SORT 0x0100u
#define CBS_HASSTRINGS 0x0200u
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---- WM_NOTIFY and the tab control -------------------------------------------------------------
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;
#define TCN_FIRST (0u - 550u)
#define TCN_SELCHANGE (TCN_FIRST - 1u)
#define TCN_SELCHANGING (TCN_FIRST - 2u)
#define TCIF_TEXT 0x0001u
#define TCIF_IMAGE 0x0002u
#define TCIF_PARAM 0x0008u
struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)

// ---- dialogs -----------------------------------------------------------------------------------
#define DS_MODALFRAME 0x80u
#define DS_SETFONT 0x40u
#define DS_CENTER 0x0800u
#define DS_CONTROL 0x0400u
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
// A dialog template is its readable text (see platform/win32/README.md, "Dialog templates"); the
// RT_DIALOG resource of a module holds that text as wide characters.
using LPCDLGTEMPLATEW = const wchar_t*;

// Modeless: the dialog and its controls are created, WM_INITDIALOG is sent (the focus goes to the
// control it names, or to the first tab stop when it answers TRUE), and the dialog is shown when its
// template says WS_VISIBLE. ERROR_RESOURCE_NAME_NOT_FOUND for a missing template, ERROR_INVALID_DATA
// for a malformed one.
WIN32_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
WIN32_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW templateText, HWND parent, DLGPROC proc,
                                          LPARAM param);
// Modal: disables the owner, runs the modal loop until EndDialog and enables the owner again.
WIN32_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
WIN32_API BOOL EndDialog(HWND dialog, INT_PTR result);
WIN32_API LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Handles Tab, Shift+Tab, Enter, Escape and arrow keys for the dialog; TRUE when the message was
// the dialog's (then it has been handled or dispatched).
WIN32_API BOOL IsDialogMessageW(HWND dialog, MSG* msg);
WIN32_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
WIN32_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
WIN32_API HWND GetDlgItem(HWND dialog, int id);
WIN32_API int GetDlgCtrlID(HWND hwnd);
WIN32_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
WIN32_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
WIN32_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
WIN32_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
WIN32_API UINT IsDlgButtonChecked(HWND dialog, int id);
WIN32_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
WIN32_API BOOL MapDialogRect(HWND dialog, RECT* rect);
WIN32_API LONG GetDialogBaseUnits();
#define MB_HELP 0x00004000u
#define IDHELP 9
