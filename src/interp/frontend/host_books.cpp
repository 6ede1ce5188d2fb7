// The host reader's other workbooks: a workbook that model formulas name ("[1]Prices!A1",
// "'[Other.xlsx]Prices'!A1") is read where it is open; a closed linked workbook is opened for
// reading (read-only, its own links left as they are) and closed again once the model is read.
#include <oleauto.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "interp/frontend/host_reader.h"
#include "interp/frontend/late_call.h"

namespace interp {

namespace {

std::wstring_view FileNameOf(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

bool SameText(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// The full names of the workbooks `book` links to, in link order (LinkSources of workbook links).
std::vector<std::wstring> LinkSources(IDispatch* book, LateCall& call) {
  std::vector<std::wstring> links;
  VARIANT v;
  VariantInit(&v);
  call.AddLong(1);
  if (call.Invoke(book, L"LinkSources", DISPATCH_METHOD | DISPATCH_PROPERTYGET, &v) &&
      v.vt == (VT_ARRAY | VT_VARIANT) && v.parray && SafeArrayGetDim(v.parray) == 1) {
    LONG low = 0, high = -1;
    SafeArrayGetLBound(v.parray, 1, &low);
    SafeArrayGetUBound(v.parray, 1, &high);
    for (LONG i = low; i <= high; ++i) {
      VARIANT e;
      VariantInit(&e);
      if (SUCCEEDED(SafeArrayGetElement(v.parray, &i, &e)) && e.vt == VT_BSTR && e.bstrVal)
        links.emplace_back(e.bstrVal, SysStringLen(e.bstrVal));
      else
        links.emplace_back();
      VariantClear(&e);
    }
  }
  VariantClear(&v);
  call.Clear();
  return links;
}

}  // namespace

std::wstring HostWorkbookReader::OpenLinkedBook(std::wstring_view book, std::wstring& name) {
  name.clear();
  std::wstring path(book);
  if (!application_) return path;
  LateCall call;
  CComPtr<IDispatch> books, active;
  if (!GetObject(application_, L"Workbooks", books, call) || !GetObject(application_, L"ActiveWorkbook", active, call))
    return path;
  // The link's full name: the active workbook's link of that number ("[1]"), or of that file name
  // (formula texts reach the reader in lower case).
  const std::vector<std::wstring> links = LinkSources(active, call);
  const bool numbered = !book.empty() && book.size() < 6 &&
                        std::all_of(book.begin(), book.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  if (numbered) {
    const size_t n = std::stoul(std::wstring(book));
    if (n < 1 || n > links.size() || links[n - 1].empty()) return path;
    path = links[n - 1];
  } else {
    for (const std::wstring& link : links)
      if (SameText(FileNameOf(link), FileNameOf(book))) path = link;
  }
  // A book that is open is read there.
  CComPtr<IDispatch> open;
  call.AddString(FileNameOf(path));
  if (GetObject(books, L"Item", open, call)) {
    GetText(open, L"Name", name, call);
    return path;
  }
  // Without a folder the book lies beside the active workbook.
  if (path.find_first_of(L"/\\") == std::wstring::npos) {
    std::wstring folder;
    if (GetText(active, L"Path", folder, call) && !folder.empty()) path = folder + L"/" + path;
  }
  // Open (Filename, UpdateLinks 0, ReadOnly True), appended last parameter first.
  CComPtr<IDispatch> opened;
  call.AddBool(true);
  call.AddLong(0);
  call.AddString(path);
  if (GetObject(books, L"Open", opened, call)) {
    openedBooks_.push_back(opened);
    if (!GetText(opened, L"Name", name, call)) name.clear();
  }
  // Opening activates the book: the model's workbook stays the active one.
  call.Invoke(active, L"Activate", DISPATCH_METHOD, nullptr);
  call.Clear();
  return path;
}

void HostWorkbookReader::CloseOpenedBooks() {
  LateCall call;
  for (CComPtr<IDispatch>& book : openedBooks_) {
    call.AddBool(false);  // SaveChanges
    call.Invoke(book, L"Close", DISPATCH_METHOD, nullptr);
    call.Clear();
  }
  openedBooks_.clear();
}

HostWorkbookReader::~HostWorkbookReader() { CloseOpenedBooks(); }

}  // namespace interp
