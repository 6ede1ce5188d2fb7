// Bitmaps and cursors without a screen: a bitmap handle records which resource it came from; a
// cursor handle names a predefined cursor, and SetCursor only remembers the current one.
#include <mutex>

#include "common/guard.h"
#include "common/handles.h"
#include "gdi/drawing.h"
#include "resources/resource_lookup.h"
#include "win32/testing.h"

using namespace win32::detail;

namespace {

// Turns bitmap resources into handles and back into descriptions, and keeps the current cursor,
// all without pixels. LoadBitmapW finds the resource first and then files a record under a new
// handle, which DescribeBitmap reads and DeleteObject removes. Cursor handles have no table entry:
// LoadCursorW computes them from the id, and SetCursor swaps one remembered value that
// CurrentCursor reports. The bitmap table and the current cursor share one mutex.
struct GdiState {
  std::mutex mutex;
  HandleTable<win32::BitmapInfo> bitmaps{HandleKind::Bitmap};
  HCURSOR current = nullptr;
};

GdiState& Gdi() {
  static GdiState state;
  return state;
}

// Predefined cursors (IDC_*): published ids 32512 to 32651.
HCURSOR PredefinedCursor(LPCWSTR name) {
  auto id = reinterpret_cast<ULONG_PTR>(name);
  // The range test also keeps the id clear of the kind above it: 32651 fits easily in the 24 bits
  // below the shift. The same name therefore gives the same handle every time, with nothing to
  // free.
  if (!IS_INTRESOURCE(name) || id < 32512 || id > 32651) return nullptr;
  return ToHandle<HCURSOR>((static_cast<uintptr_t>(HandleKind::Cursor) << 24) | id);
}

}  // namespace

WIN32_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  return Guarded<HBITMAP>(nullptr, [&]() -> HBITMAP {
    if (!name) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    HMODULE owner = nullptr;
    WIN32_RESOURCE r{};
    // No error is set here, since FindModuleResource has already recorded why it failed.
    if (!FindModuleResource(instance, name, RT_BITMAP, &owner, &r)) return nullptr;
    auto info = std::make_shared<win32::BitmapInfo>();
    info->module = owner;
    // An id of 0 tells a reader of the record to look at the name instead; "#123" is text too, so
    // it is kept as a name with id 0.
    info->id = IS_INTRESOURCE(name) ? static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)) : 0;
    if (!IS_INTRESOURCE(name)) info->name = name;
    info->data = r.data;
    info->size = r.size;
    std::lock_guard lock(Gdi().mutex);
    return ToHandle<HBITMAP>(Gdi().bitmaps.Add(std::move(info)));
  });
}

WIN32_API BOOL DeleteObject(HGDIOBJ object) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Drawing objects get the first try, before the lock is taken; what is not one of them is
    // looked up among the bitmaps.
    if (DeleteDrawingObject(object)) return TRUE;
    std::lock_guard lock(Gdi().mutex);
    return Gdi().bitmaps.Remove(object) ? TRUE : Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  });
}

WIN32_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return Guarded<HCURSOR>(nullptr, [&]() -> HCURSOR {
    if (instance) return Fail<HCURSOR>(ERROR_RESOURCE_TYPE_NOT_FOUND, nullptr);  // modules carry no cursors
    HCURSOR cursor = PredefinedCursor(name);
    return cursor ? cursor : Fail<HCURSOR>(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  });
}

WIN32_API HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard lock(Gdi().mutex);
  HCURSOR previous = Gdi().current;
  Gdi().current = cursor;
  return previous;
}

namespace win32 {

HCURSOR CurrentCursor() {
  std::lock_guard lock(::Gdi().mutex);
  return ::Gdi().current;
}

bool DescribeBitmap(HBITMAP bitmap, BitmapInfo* info) {
  std::lock_guard lock(::Gdi().mutex);
  auto found = ::Gdi().bitmaps.Find(bitmap);
  if (!found) return false;
  // A null `info` just asks whether the handle is known. The record is copied under the lock, so
  // the caller's copy outlives a later DeleteObject.
  if (info) *info = *found;
  return true;
}

}  // namespace win32
