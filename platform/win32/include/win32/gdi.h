// Drawing without a screen: device contexts record what is drawn on a window as lines of text
// (win32/testing.h reads them), text is measured with fixed metrics (a character is 6/13 of the
// font's height wide, rounded up; the default font is 13 pixels high), and pixels read back as the
// colour last filled there by a rectangle fill.
#pragma once

#include "win32/api.h"

using COLORREF = DWORD;
// Red sits in the lowest byte and blue in the third, so RGB(255, 128, 0) is 0x000080FF. Each
// argument is cut to a byte first, so a value past 255 wraps (256 becomes 0) and cannot spill into
// its neighbour.
#define RGB(r, g, b) \
  (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
// The cast to BYTE drops the higher channels after the shift: 0x000080FF >> 8 is 0x80, which gives
// 128.
#define GetGValue(c) (static_cast<BYTE>((c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))
// Its top byte is set, which RGB never does, so it cannot be mistaken for a colour built with RGB.
#define CLR_INVALID 0xFFFFFFFFu

struct SIZE {
  LONG cx, cy;
};
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;  // the whole client area: there is no partial repaint
  BOOL fRestore, fIncUpdate;
};
struct BITMAP {
  LONG bmType, bmWidth, bmHeight, bmWidthBytes;
  WORD bmPlanes, bmBitsPixel;
  LPVOID bmBits;
};
struct LOGFONTW {
  LONG lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
  // Room for 31 characters and the terminating zero.
  WCHAR lfFaceName[32];
};

#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
// These index GetStockObject, a separate numbering from the COLOR_ values for GetSysColor: 5 is
// NULL_BRUSH here but COLOR_WINDOW there.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define DEFAULT_GUI_FONT 17
#define PS_SOLID 0
#define TRANSPARENT 1
#define OPAQUE 2
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0
#define SRCCOPY 0x00CC0020u
// Zero, so it cannot be tested with &; left alignment is the absence of DT_CENTER and DT_RIGHT.
// The others are single bits that combine: DT_CENTER | DT_VCENTER | DT_SINGLELINE is 0x0025.
#define DT_LEFT 0x0000u
#define DT_CENTER 0x0001u
#define DT_RIGHT 0x0002u
#define DT_VCENTER 0x0004u
#define DT_WORDBREAK 0x0010u
#define DT_SINGLELINE 0x0020u
#define DT_CALCRECT 0x0400u
#define DT_NOPREFIX 0x0800u
#define TA_LEFT 0
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001u
// ODS_ values are bits of itemState, so test them with & rather than ==: a selected item with the
// focus has 0x0011.
#define ODS_SELECTED 0x0001u
#define ODS_DISABLED 0x0004u
#define ODS_FOCUS 0x0010u
struct DRAWITEMSTRUCT {
  UINT CtlType, CtlID, itemID, itemAction, itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
// Unlike DRAWITEMSTRUCT it carries no window or device context; the handler answers by filling in
// itemWidth and itemHeight.
struct MEASUREITEMSTRUCT {
  UINT CtlType, CtlID, itemID, itemWidth, itemHeight;
  ULONG_PTR itemData;
};

WIN32_API DWORD GetSysColor(int index);
WIN32_API HBRUSH GetSysColorBrush(int index);
WIN32_API HGDIOBJ GetStockObject(int index);
WIN32_API HBRUSH CreateSolidBrush(COLORREF colour);
WIN32_API HGDIOBJ CreatePen(int style, int width, COLORREF colour);
WIN32_API HFONT CreateFontIndirectW(const LOGFONTW* font);
// The parameters follow the field order of LOGFONTW, with the face name last.
WIN32_API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                            DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                            DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
WIN32_API int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);  // bitmaps, fonts, brushes

WIN32_API HDC GetDC(HWND hwnd);
WIN32_API HDC GetWindowDC(HWND hwnd);
// Pairs with GetDC and GetWindowDC; a context from BeginPaint ends with EndPaint, and one from
// CreateCompatibleDC with DeleteDC.
WIN32_API int ReleaseDC(HWND hwnd, HDC dc);
WIN32_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
WIN32_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
WIN32_API HDC CreateCompatibleDC(HDC dc);
WIN32_API BOOL DeleteDC(HDC dc);
// Returns the object previously selected, which callers keep so they can select it back before
// deleting their own.
WIN32_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
WIN32_API int SetBkMode(HDC dc, int mode);
WIN32_API COLORREF SetBkColor(HDC dc, COLORREF colour);
WIN32_API COLORREF SetTextColor(HDC dc, COLORREF colour);
WIN32_API UINT SetTextAlign(HDC dc, UINT align);
WIN32_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
WIN32_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
WIN32_API BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
// `rect` is not const because DT_CALCRECT writes the measured size back into it instead of
// drawing.
WIN32_API int DrawTextW(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format);
// With a font 16 pixels high, a character is 16 * 6 / 13 = 7.38, rounded up to 8, so five
// characters measure 40 wide.
WIN32_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size);
WIN32_API COLORREF GetPixel(HDC dc, int x, int y);
WIN32_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
