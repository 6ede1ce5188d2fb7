// Device contexts, brushes, pens and fonts without a screen. What is drawn on a window is recorded
// as text lines (win32::PaintLog) so that tests can read what a window painted; a window's pixels
// are the colours of the rectangles filled on it, so GetPixel reads back the last fill there.
#include <algorithm>
#include <cstring>
#include <utility>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/guard.h"
#include "common/handles.h"
#include "gdi/drawing.h"
#include "text/utf.h"
#include "win32/testing.h"

using namespace win32::detail;

namespace {

// The kind decides which slot of a device context SelectObject fills, and Font is the one kind of
// these three that GetObjectW can describe.
enum class ObjectKind { Brush, Pen, Font };

// Callers build this with positional braces, so the order of the fields is part of the contract: a
// field moved or inserted in the middle would silently shift the values in each AddObject call.
struct DrawingObject {
  ObjectKind kind;
  COLORREF colour = 0;
  // A hollow brush leaves a Rectangle unfilled and a hollow pen is logged as "none"; the colour is
  // then ignored there.
  bool hollow = false;
  LONG height = 13;
  LONG weight = FW_NORMAL;
  std::wstring face;
  // Set for the shared objects cached in DrawingState::stock, which DeleteDrawingObject must leave
  // in the table.
  bool stock = false;
};

// Holds the colour itself, not the brush, so deleting the brush later does not change what
// GetPixel reads.
struct Fill {
  RECT rect;
  COLORREF colour;
};

// Selected objects are kept as handles and looked up again at each use. One deleted while still
// selected is then simply not found, and the drawing call falls back to its default: white fill,
// black pen or height 13.
struct DeviceContext {
  HWND window = nullptr;  // null: a memory context
  HGDIOBJ brush = nullptr, pen = nullptr, font = nullptr, bitmap = nullptr;
  COLORREF text = 0, background = RGB(255, 255, 255);
  int mode = OPAQUE;
  UINT align = TA_LEFT;
};

// One lock guards all five tables. It is recursive because GetSysColorBrush and GetStockObject
// call AddObject, which locks again, while they hold it. Logs and fills are keyed by window rather
// than by device context, so they outlive ReleaseDC and add up over successive paints.
struct DrawingState {
  std::recursive_mutex mutex;
  HandleTable<DrawingObject> objects{HandleKind::Drawing};
  HandleTable<DeviceContext> contexts{HandleKind::DeviceContext};
  std::map<HWND, std::vector<std::wstring>> logs;
  std::map<HWND, std::vector<Fill>> fills;
  std::map<int, HGDIOBJ> stock;
};

DrawingState& Drawing() {
  static DrawingState state;
  return state;
}

// An index without a case of its own gets the light grey of the default branch, so the lookup has
// no failure result.
COLORREF SystemColour(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    default: return RGB(192, 192, 192);
  }
}

HGDIOBJ AddObject(DrawingObject object) {
  auto& d = Drawing();
  std::lock_guard lock(d.mutex);
  return ToHandle<HGDIOBJ>(d.objects.Add(std::make_shared<DrawingObject>(std::move(object))));
}

// A COLORREF keeps red in its lowest byte, so the parts are taken out one by one to print them in
// red, green, blue order: RGB(255, 255, 225) gives "#ffffe1".
std::wstring Hex(COLORREF c) {
  wchar_t buffer[16];
  std::swprintf(buffer, 16, L"#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buffer;
}

std::wstring Number(long v) { return std::to_wstring(v); }

// The caller must hold the lock. A memory context has no window, so what is drawn on it leaves no
// line.
void Record(DrawingState& d, const DeviceContext& dc, std::wstring line) {
  if (dc.window) d.logs[dc.window].push_back(std::move(line));
}

// Gives a positive height in each case: -16 becomes 16, while 0 or a font that is not found
// becomes 13.
LONG FontHeight(DrawingState& d, const DeviceContext& dc) {
  auto font = d.objects.Find(dc.font);
  LONG h = font ? font->height : 13;
  return h < 0 ? -h : (h == 0 ? 13 : h);
}

}  // namespace

namespace win32::detail {
// A stock object reports success but stays in the table, because its handle is cached and will be
// handed out again.
bool DeleteDrawingObject(HGDIOBJ object) {
  auto& d = Drawing();
  std::lock_guard lock(d.mutex);
  auto o = d.objects.Find(object);
  if (!o) return false;
  if (!o->stock) d.objects.Remove(object);
  return true;
}

// Every character has the same width, six thirteenths of the height rounded up. For height -16 and
// "abc", h is 16, charWidth is 108 / 13 = 8, and the result is 24 by 16. No shared state is read,
// so no lock is needed.
SIZE MeasureText(LONG fontHeight, std::wstring_view text) {
  LONG h = fontHeight < 0 ? -fontHeight : (fontHeight == 0 ? 13 : fontHeight);
  LONG charWidth = (h * 6 + 12) / 13;
  return {static_cast<LONG>(text.size()) * charWidth, h};
}

// Clears both tables; otherwise a later window given the same handle value would start with the
// old one's lines and pixels.
void ForgetWindowDrawing(HWND hwnd) {
  auto& d = Drawing();
  std::lock_guard lock(d.mutex);
  d.logs.erase(hwnd);
  d.fills.erase(hwnd);
}
}  // namespace win32::detail

WIN32_API DWORD GetSysColor(int index) { return SystemColour(index); }

WIN32_API HBRUSH GetSysColorBrush(int index) {
  return Guarded<HBRUSH>(nullptr, [&] {
    auto& d = Drawing();
    std::lock_guard lock(d.mutex);
    // System brushes share the map with stock objects; the offset of 1000 keeps COLOR_ indexes
    // apart from the small stock indexes. The reference stays good across AddObject, since that
    // call does not touch this map.
    HGDIOBJ& slot = d.stock[1000 + index];
    if (!slot) slot = AddObject({ObjectKind::Brush, SystemColour(index), false, 13, FW_NORMAL, L"", true});
    return reinterpret_cast<HBRUSH>(slot);
  });
}

WIN32_API HGDIOBJ GetStockObject(int index) {
  return Guarded<HGDIOBJ>(nullptr, [&]() -> HGDIOBJ {
    auto& d = Drawing();
    std::lock_guard lock(d.mutex);
    // Objects are made on first request and the same handle is returned from then on. An unknown
    // index leaves a null slot behind, so asking again fails in the same way.
    HGDIOBJ& slot = d.stock[index];
    if (slot) return slot;
    switch (index) {
      case WHITE_BRUSH: slot = AddObject({ObjectKind::Brush, RGB(255, 255, 255), false, 13, FW_NORMAL, L"", true}); break;
      case LTGRAY_BRUSH: slot = AddObject({ObjectKind::Brush, RGB(192, 192, 192), false, 13, FW_NORMAL, L"", true}); break;
      case BLACK_BRUSH: slot = AddObject({ObjectKind::Brush, RGB(0, 0, 0), false, 13, FW_NORMAL, L"", true}); break;
      case NULL_BRUSH: slot = AddObject({ObjectKind::Brush, 0, true, 13, FW_NORMAL, L"", true}); break;
      case WHITE_PEN: slot = AddObject({ObjectKind::Pen, RGB(255, 255, 255), false, 13, FW_NORMAL, L"", true}); break;
      case BLACK_PEN: slot = AddObject({ObjectKind::Pen, RGB(0, 0, 0), false, 13, FW_NORMAL, L"", true}); break;
      case NULL_PEN: slot = AddObject({ObjectKind::Pen, 0, true, 13, FW_NORMAL, L"", true}); break;
      case DEFAULT_GUI_FONT: slot = AddObject({ObjectKind::Font, 0, false, 13, FW_NORMAL, L"MS Shell Dlg", true}); break;
      default: return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
    }
    return slot;
  });
}

WIN32_API HBRUSH CreateSolidBrush(COLORREF colour) {
  return Guarded<HBRUSH>(nullptr, [&] { return reinterpret_cast<HBRUSH>(AddObject({ObjectKind::Brush, colour, false, 13, FW_NORMAL, L"", false})); });
}

WIN32_API HGDIOBJ CreatePen(int style, int /*width*/, COLORREF colour) {
  return Guarded<HGDIOBJ>(nullptr, [&] { return AddObject({ObjectKind::Pen, colour, style != PS_SOLID, 13, FW_NORMAL, L"", false}); });
}

WIN32_API HFONT CreateFontIndirectW(const LOGFONTW* font) {
  return Guarded<HFONT>(nullptr, [&]() -> HFONT {
    if (!font) return Fail<HFONT>(ERROR_INVALID_PARAMETER, nullptr);
    // The length is capped at the 32 characters of the array, so a face name that fills it without
    // a terminator is not read past its end.
    std::wstring face(font->lfFaceName, wcsnlen(font->lfFaceName, 32));
    return reinterpret_cast<HFONT>(AddObject({ObjectKind::Font, 0, false, font->lfHeight, font->lfWeight, face, false}));
  });
}

WIN32_API HFONT CreateFontW(int height, int /*width*/, int, int, int weight, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                            DWORD, DWORD, LPCWSTR face) {
  return Guarded<HFONT>(nullptr, [&] {
    return reinterpret_cast<HFONT>(
        AddObject({ObjectKind::Font, 0, false, height, weight, std::wstring(face ? face : L""), false}));
  });
}

WIN32_API int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  return Guarded<int>(0, [&]() -> int {
    win32::BitmapInfo info;
    // Bitmaps are not in this file's object table, so they are tried first and before the drawing
    // lock is taken.
    if (win32::DescribeBitmap(reinterpret_cast<HBITMAP>(object), &info)) {
      // A packed device-independent bitmap: the info header gives the size.
      BITMAP bm{};
      // Twelve bytes are the least that hold both fields read below, the width at offset 4 and the
      // height at offset 8. With less data the call still succeeds, but the BITMAP stays zeroed.
      if (info.data && info.size >= 12) {
        const auto* bytes = static_cast<const BYTE*>(info.data);
        int32_t width, height;
        // Copied bytewise because the data need not be aligned for a 32-bit read.
        std::memcpy(&width, bytes + 4, 4);
        std::memcpy(&height, bytes + 8, 4);
        bm.bmWidth = width;
        // A negative height marks a bitmap stored top row first; its size is reported as positive.
        bm.bmHeight = height < 0 ? -height : height;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 4;
      }
      // A null buffer asks for the size needed, so it is tested before size is.
      if (!buffer) return static_cast<int>(sizeof bm);
      if (size < static_cast<int>(sizeof bm)) return Fail<int>(ERROR_INSUFFICIENT_BUFFER, 0);
      std::memcpy(buffer, &bm, sizeof bm);
      return static_cast<int>(sizeof bm);
    }
    auto& d = Drawing();
    std::lock_guard lock(d.mutex);
    auto o = d.objects.Find(object);
    if (!o) return Fail<int>(ERROR_INVALID_HANDLE, 0);
    if (o->kind == ObjectKind::Font) {
      LOGFONTW lf{};
      lf.lfHeight = o->height;
      lf.lfWeight = o->weight;
      // At most 31 characters go into the zeroed array of 32, so the last one remains the
      // terminator.
      std::wcsncpy(lf.lfFaceName, o->face.c_str(), 31);
      if (!buffer) return static_cast<int>(sizeof lf);
      if (size < static_cast<int>(sizeof lf)) return Fail<int>(ERROR_INSUFFICIENT_BUFFER, 0);
      std::memcpy(buffer, &lf, sizeof lf);
      return static_cast<int>(sizeof lf);
    }
    // Brushes and pens end here: the handle is valid, but no description is offered for it.
    return Fail<int>(ERROR_NOT_SUPPORTED, 0);
  });
}

// A null window is accepted and gives a memory context, which is how CreateCompatibleDC makes its
// own. Each call adds a new context with default settings, to be removed by ReleaseDC, DeleteDC or
// EndPaint.
WIN32_API HDC GetDC(HWND hwnd) {
  return Guarded<HDC>(nullptr, [&]() -> HDC {
    if (hwnd && !IsWindow(hwnd)) return Fail<HDC>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    auto& d = Drawing();
    std::lock_guard lock(d.mutex);
    auto dc = std::make_shared<DeviceContext>();
    dc->window = hwnd;
    return ToHandle<HDC>(d.contexts.Add(std::move(dc)));
  });
}

WIN32_API HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

// The context is found by its handle alone, so the window passed does not matter. A second release
// of the same handle returns 0.
WIN32_API int ReleaseDC(HWND /*hwnd*/, HDC dc) {
  return Guarded<int>(0, [&] {
    auto& d = Drawing();
    std::lock_guard lock(d.mutex);
    return d.contexts.Remove(dc) ? 1 : 0;
  });
}

// Pair it with EndPaint, which releases the context stored in the PAINTSTRUCT. With a null paint
// the caller must release the returned handle itself. The area to paint is reported as the whole
// client rectangle.
WIN32_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  HDC dc = GetDC(hwnd);
  if (!dc) return nullptr;
  ValidateRect(hwnd, nullptr);
  if (paint) {
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    GetClientRect(hwnd, &paint->rcPaint);
  }
  return dc;
}

WIN32_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}

WIN32_API HDC CreateCompatibleDC(HDC /*dc*/) { return GetDC(nullptr); }

WIN32_API BOOL DeleteDC(HDC dc) { return ReleaseDC(nullptr, dc) ? TRUE : FALSE; }

// The object table is searched first, and a handle missing there may still be a bitmap; one that
// is neither fails without changing the context.
WIN32_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  return Guarded<HGDIOBJ>(nullptr, [&]() -> HGDIOBJ {
    auto& d = Drawing();
    std::lock_guard lock(d.mutex);
    auto c = d.contexts.Find(dc);
    if (!c) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE, nullptr);
    auto o = d.objects.Find(object);
    HGDIOBJ* slot;
    if (!o) {
      if (!win32::DescribeBitmap(reinterpret_cast<HBITMAP>(object), nullptr)) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE, nullptr);
      slot = &c->bitmap;
    } else {
      slot = o->kind == ObjectKind::Brush ? &c->brush : o->kind == ObjectKind::Pen ? &c->pen : &c->font;
    }
    HGDIOBJ previous = *slot;
    *slot = object;
    // The first object put into an empty slot is returned itself, since null would read as
    // failure. A caller that later selects the returned handle again therefore leaves that object
    // in place.
    return previous ? previous : object;
  });
}

namespace {
// Shared frame of the calls below: takes the lock, finds the context and runs the body with both,
// or sets ERROR_INVALID_HANDLE and returns onError. The references passed to the body are meant
// for use inside it, while the lock is held.
template <class R, class F>
R WithContext(HDC dc, R onError, F&& body) {
  return Guarded<R>(onError, [&]() -> R {
    auto& d = Drawing();
    std::lock_guard lock(d.mutex);
    auto c = d.contexts.Find(dc);
    if (!c) return Fail<R>(ERROR_INVALID_HANDLE, onError);
    return body(d, *c);
  });
}
}  // namespace

WIN32_API int SetBkMode(HDC dc, int mode) {
  // Like the three setters after it, this returns the value it replaced, so a caller can restore
  // it. The first call on a new context returns OPAQUE.
  return WithContext<int>(dc, 0, [&](DrawingState&, DeviceContext& c) { return std::exchange(c.mode, mode); });
}
WIN32_API COLORREF SetBkColor(HDC dc, COLORREF colour) {
  return WithContext<COLORREF>(dc, CLR_INVALID, [&](DrawingState&, DeviceContext& c) { return std::exchange(c.background, colour); });
}
WIN32_API COLORREF SetTextColor(HDC dc, COLORREF colour) {
  return WithContext<COLORREF>(dc, CLR_INVALID, [&](DrawingState&, DeviceContext& c) { return std::exchange(c.text, colour); });
}
WIN32_API UINT SetTextAlign(HDC dc, UINT align) {
  return WithContext<UINT>(dc, 0, [&](DrawingState&, DeviceContext& c) { return std::exchange(c.align, align); });
}

WIN32_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return WithContext<int>(dc, 0, [&](DrawingState& d, DeviceContext& c) -> int {
    auto b = d.objects.Find(brush);
    if (!rect || !b) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    // Appended, not merged: GetPixel relies on the order to let the latest fill win.
    if (c.window) d.fills[c.window].push_back({*rect, b->colour});
    Record(d, c, L"fill " + Number(rect->left) + L"," + Number(rect->top) + L"," + Number(rect->right) + L"," +
                     Number(rect->bottom) + L" " + Hex(b->colour));
    return 1;
  });
}

// With neither brush nor pen found, Rectangle(dc, 1, 2, 30, 40) logs "rectangle 1,2,30,40 fill
// #ffffff pen #000000". The pen appears only in the log; GetPixel sees the fill colour right up to
// the edge.
WIN32_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return WithContext<BOOL>(dc, FALSE, [&](DrawingState& d, DeviceContext& c) -> BOOL {
    auto b = d.objects.Find(c.brush);
    auto p = d.objects.Find(c.pen);
    COLORREF fill = b ? b->colour : RGB(255, 255, 255);
    // No brush means a white fill, while a hollow one means no fill, and then the pixels below
    // keep their earlier colour.
    bool filled = !b || !b->hollow;
    if (filled && c.window) d.fills[c.window].push_back({{left, top, right, bottom}, fill});
    Record(d, c, L"rectangle " + Number(left) + L"," + Number(top) + L"," + Number(right) + L"," + Number(bottom) +
                     L" fill " + (filled ? Hex(fill) : L"none") + L" pen " +
                     (p && !p->hollow ? Hex(p->colour) : std::wstring(p ? L"none" : L"#000000")));
    return TRUE;
  });
}

WIN32_API BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
  return WithContext<BOOL>(dc, FALSE, [&](DrawingState& d, DeviceContext& c) -> BOOL {
    // A negative length means text up to its terminator; otherwise exactly that many characters
    // are read, so the caller must supply them. Null text is logged as empty quotes.
    std::wstring t = text ? std::wstring(text, length < 0 ? std::wcslen(text) : static_cast<size_t>(length)) : L"";
    Record(d, c, L"text " + Number(x) + L"," + Number(y) + L" " + Hex(c.text) + (c.mode == TRANSPARENT ? L" transparent" : L"") +
                     L" \"" + t + L"\"");
    return TRUE;
  });
}

// Returns the height of the text, also when it draws. The log gets the whole text as one line at
// the rectangle's top left corner, even where the measuring wrapped it.
WIN32_API int DrawTextW(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format) {
  return WithContext<int>(dc, 0, [&](DrawingState& d, DeviceContext& c) -> int {
    if (!rect) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    std::wstring t = text ? std::wstring(text, length < 0 ? std::wcslen(text) : static_cast<size_t>(length)) : L"";
    SIZE size = MeasureText(FontHeight(d, c), t);
    const LONG width = rect->right - rect->left;
    // Wrapping is worked out only when the text is wider than a rectangle of positive width;
    // otherwise the size of a single line stands.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && width > 0 && size.cx > width) {
      // Lines broken between words, as many whole words a line as fit; a longer word stands alone.
      const LONG charWidth = t.empty() ? 1 : std::max<LONG>(1, size.cx / static_cast<LONG>(t.size()));
      // At least one character a line, even when the rectangle is narrower than a character. With
      // height 13, "aaa bb cccc" in a width of 40 has charWidth 6 and perLine 6. "aaa bb" just
      // fits, "cccc" starts a second line, and the size comes to 36 by 26.
      const size_t perLine = static_cast<size_t>(std::max<LONG>(1, width / charWidth));
      size_t lines = 0, used = 0, widest = 0;
      for (size_t i = 0; i < t.size();) {
        size_t end = t.find(L' ', i);
        if (end == std::wstring::npos) end = t.size();
        const size_t word = end - i;
        // The extra 1 is the space before the word. The test for used > 0 keeps a word that is too
        // long from leaving an empty line before it.
        if (used > 0 && used + 1 + word > perLine) {
          widest = std::max(widest, used);
          ++lines;
          used = 0;
        }
        used += (used > 0 ? 1 : 0) + word;
        // Steps over the space; after the last word i passes the end of the text and the loop
        // stops.
        i = end + 1;
      }
      // The last line is never closed inside the loop, so its width is counted here and the line
      // itself by the + 1 below. The width is capped at perLine because an overlong word may
      // exceed it.
      widest = std::max(widest, used);
      size = {static_cast<LONG>(std::min(widest, perLine)) * charWidth, static_cast<LONG>(lines + 1) * size.cy};
    }
    // Measuring moves only the right and bottom edges and logs nothing. In the example above, a
    // rectangle starting at 10,5 ends at 46,31.
    if (format & DT_CALCRECT) {
      rect->right = rect->left + size.cx;
      rect->bottom = rect->top + size.cy;
      return size.cy;
    }
    Record(d, c, L"text " + Number(rect->left) + L"," + Number(rect->top) + L" " + Hex(c.text) +
                     (c.mode == TRANSPARENT ? L" transparent" : L"") + L" \"" + t + L"\"");
    return size.cy;
  });
}

WIN32_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size) {
  return WithContext<BOOL>(dc, FALSE, [&](DrawingState& d, DeviceContext& c) -> BOOL {
    // Unlike the drawing calls, a negative length is refused here, and null text passes only with
    // length 0.
    if (!size || length < 0 || (!text && length > 0)) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    *size = MeasureText(FontHeight(d, c), std::wstring_view(text ? text : L"", static_cast<size_t>(length)));
    return TRUE;
  });
}

// For a window, the newest fill that covers the point wins, and an unfilled point has the button
// face colour. A memory context or an unknown handle gives CLR_INVALID.
WIN32_API COLORREF GetPixel(HDC dc, int x, int y) {
  COLORREF colour = CLR_INVALID;
  HWND window = nullptr;
  WithContext<int>(dc, 0, [&](DrawingState& d, DeviceContext& c) {
    window = c.window;
    if (!window) return 0;
    auto it = d.fills.find(window);
    if (it == d.fills.end()) return 0;
    // Searched from the newest backwards. The right and bottom edges lie outside, so a fill of
    // 0,0,10,10 covers 9,9 but not 10,10.
    for (auto f = it->second.rbegin(); f != it->second.rend(); ++f)
      if (x >= f->rect.left && x < f->rect.right && y >= f->rect.top && y < f->rect.bottom) {
        colour = f->colour;
        break;
      }
    return 0;
  });
  // Done after the drawing lock taken above is released, so this function does not hold it while
  // asking about the window.
  if (colour == CLR_INVALID && window && IsWindow(window)) colour = GetSysColor(COLOR_BTNFACE);
  return colour;
}

// Logs the copy on the destination's window without adding a fill, so GetPixel there is unchanged.
WIN32_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD /*rop*/) {
  HGDIOBJ bitmap = nullptr;
  // The source is read in a step of its own. If it is unknown or has no bitmap selected, the copy
  // is still logged, with "?" in place of the bitmap.
  WithContext<int>(source, 0, [&](DrawingState&, DeviceContext& c) {
    bitmap = c.bitmap;
    return 0;
  });
  return WithContext<BOOL>(dest, FALSE, [&](DrawingState& d, DeviceContext& c) -> BOOL {
    win32::BitmapInfo info{};
    std::wstring what = L"?";
    if (bitmap && win32::DescribeBitmap(reinterpret_cast<HBITMAP>(bitmap), &info))
      what = info.id ? L"bitmap " + Number(info.id) : L"bitmap " + info.name;
    Record(d, c, L"copy " + what + L" from " + Number(sx) + L"," + Number(sy) + L" to " + Number(x) + L"," + Number(y) +
                     L" size " + Number(width) + L"x" + Number(height));
    return TRUE;
  });
}

namespace win32 {
// Returns a copy made under the lock, in drawing order, so later painting does not alter what the
// caller holds.
std::vector<std::wstring> PaintLog(HWND hwnd) {
  auto& d = Drawing();
  std::lock_guard lock(d.mutex);
  auto it = d.logs.find(hwnd);
  return it == d.logs.end() ? std::vector<std::wstring>{} : it->second;
}
// Drops the lines but keeps the fills, so GetPixel still answers from what was painted before.
void ClearPaintLog(HWND hwnd) {
  auto& d = Drawing();
  std::lock_guard lock(d.mutex);
  d.logs.erase(hwnd);
}
}  // namespace win32
