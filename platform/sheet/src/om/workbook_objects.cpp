// Workbooks and Workbook: the open workbooks, opening files (with their companion macro module),
// and a workbook's sheets, names, windows and document state.
#include <filesystem>
#include <fstream>

#include "om/objects.h"
#include "om/user_code.h"
#include "om/value_variant.h"
#include "win32/testing.h"
#include "win32/text.h"
#include "windows.h"

namespace sheet::om {
namespace {

using WBs = WorkbooksObject;
using WB = WorkbookObject;

// Serves the open workbooks to programs, as a collection and one by one. The two tables tie a
// member's id and name to its handler, and the handlers take their arguments from the Call by
// position and put the answer back into it. Workbook objects are made afresh for each answer
// around a Workbook that the application owns. Opening is the longest path: it chooses between a
// workbook file, a macro module or both, then hands code to the macro runner under the workbook's
// name, and WorkbookObject's Close removes it by that name.
const Member kWorkbooksMembers[] = {
    Get<&WBs::GetItem>(0, L"_Default", L"Index"),
    Get<&WBs::GetApplication>(0x94, L"Application"),
    Get<&WBs::GetApplication>(0x96, L"Parent"),
    Get<&WBs::GetCount>(0x76, L"Count"),
    Get<&WBs::GetItem>(0xAA, L"Item", L"Index"),
    Get<&WBs::Add>(0xB5, L"Add", L"Template"),
    Get<&WBs::Close>(0x115, L"Close"),
    Get<&WBs::Open>(0x783, L"Open", L"Filename,UpdateLinks,ReadOnly,Format,Password,WriteResPassword,"
                                  L"IgnoreReadOnlyRecommended,Origin,Delimiter,Editable,Notify,Converter,AddToMru"),
};

// The order of the argument names is the order the handlers count in: SaveChanges is argument 0 of
// Close. Id 0 is the default member of a COM object, so a workbook used as a value gives its name.
// The rows are not sorted by id.
const Member kWorkbookMembers[] = {
    Get<&WB::GetName>(0, L"_Default"),
    Get<&WB::GetName>(0x6E, L"Name"),
    Get<&WB::GetApplication>(0x94, L"Application"),
    Get<&WB::GetApplication>(0x96, L"Parent"),
    Get<&WB::Close>(0x115, L"Close", L"SaveChanges,Filename,RouteWorkbook"),
    Get<&WB::Save>(0x11B, L"Save"),
    Get<&WB::GetFullName>(0x121, L"FullName"),
    Get<&WB::GetPath>(0x123, L"Path"),
    Get<&WB::LinkSources>(0x328, L"LinkSources", L"Type"),
    Get<&WB::Activate>(0x130, L"Activate"),
    Get<&WB::DeleteNumberFormat>(0x18D, L"DeleteNumberFormat", L"NumberFormat"),
    Get<&WB::GetActiveSheet>(0x133, L"ActiveSheet"),
    Get<&WB::GetWindows>(0x1AE, L"Windows"),
    Get<&WB::GetNames>(0x1BA, L"Names"),
    Get<&WB::GetStyles>(0x1ED, L"Styles"),
    Get<&WB::GetSheets>(0x1E5, L"Sheets"),
    Get<&WB::GetWorksheets>(0x1EE, L"Worksheets"),
    Get<&WB::GetMultiUserEditing>(0x491, L"MultiUserEditing"),
    Get<&WB::GetVBProject>(0x5CF, L"VBProject"),
    Get<&WB::FollowHyperlink>(0x5BE, L"FollowHyperlink", L"Address,SubAddress,NewWindow,AddHistory,ExtraInfo,Method,HeaderInfo"),
};

std::wstring FileNameOf(const std::wstring& path) {
  // Both separators count, so "a/b\c.xls" gives "c.xls"; a name without a folder comes back whole.
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::string Utf8(const std::wstring& w) { return win32::WideToUtf8(w); }

}  // namespace

std::span<const Member> WorkbooksObject::Members() const { return kWorkbooksMembers; }
std::span<const Member> WorkbookObject::Members() const { return kWorkbookMembers; }

namespace {

// The members of Workbooks by position: every open workbook but the add-in workbooks.
std::vector<Workbook*> PositionedBooks(Application& app) {
  std::vector<Workbook*> books;
  for (size_t i = 0; i < app.WorkbookCount(); ++i)
    if (!app.workbook(i).isAddin) books.push_back(&app.workbook(i));
  return books;
}

}  // namespace

// Counts the same list GetItem indexes, so every position from 1 to Count finds a workbook and
// add-ins are left out of both.
void WBs::GetCount(Call& c) { c.SetLong(static_cast<int32_t>(PositionedBooks(S().app).size())); }

void WBs::GetItem(Call& c) {
  Application& app = S().app;
  Workbook* book = nullptr;
  // A text is looked up by name in the application itself, not in the positioned list, so the
  // add-in filter of PositionedBooks plays no part here.
  if (c.IsText(0)) {
    book = app.FindWorkbook(c.Text(0));
    // Asked often of a workbook that may not be open (the add-in's companion at every start).
    if (!book) return c.Refuse(L"Subscript out of range: no open workbook is named \"" + c.Text(0) + L"\".");
  } else {
    const std::vector<Workbook*> books = PositionedBooks(app);
    int32_t index = c.Long(0);
    // Positions count from 1. The test for less than 1 comes first, because a negative index cast
    // to size_t would turn into a huge number.
    if (index < 1 || size_t(index) > books.size()) Fail(L"Subscript out of range.");
    book = books[size_t(index - 1)];
  }
  c.SetObject(Make<WorkbookObject>(app_, book));
}

void WBs::Add(Call& c) {
  Workbook& book = S().app.AddWorkbook();
  c.SetObject(Make<WorkbookObject>(app_, &book));
}

void WBs::Close(Call&) {
  // Add-in workbooks are closed too, since this walks the application's full list and not
  // PositionedBooks. The count is read again on each round because closing shortens the list.
  Application& app = S().app;
  while (app.WorkbookCount() > 0) app.CloseWorkbook(app.workbook(app.WorkbookCount() - 1));
}

void WBs::Open(Call& c) {
  Session& s = S();
  std::wstring path = c.Text(0);
  std::wstring native = win32::NativePathW(path);
  std::wstring name = FileNameOf(native);
  // The match is by file name alone, without the folder: opening "/b/x.xls" while "/a/x.xls" is
  // open gives the workbook already open.
  if (Workbook* open = s.app.FindWorkbook(name)) {
    c.SetObject(Make<WorkbookObject>(app_, open));
    return;
  }
  std::error_code ec;
  std::filesystem::path file(Utf8(native));
  // The companion's name is the full file name plus a suffix, so "x.xls" looks for "x.xls.macros"
  // in the same folder.
  std::filesystem::path companion(Utf8(native + L".macros"));
  // The error_code overloads make a path that cannot be examined count as not existing instead of
  // throwing.
  bool fileExists = std::filesystem::exists(file, ec);
  bool companionExists = std::filesystem::exists(companion, ec);
  // A workbook file that is itself a macro module (an add-in workbook of procedures only). One of
  // declarations only is parsed when a macro first asks for its procedures.
  MacroModule module;
  bool haveModule = false;
  std::wstring moduleError;
  std::string moduleBytes;
  bool keepText = false;
  if (companionExists) {
    haveModule = LoadMacroModuleFile(native + L".macros", module, &moduleError);
    // A companion that exists but cannot be read stops the opening before any workbook is added,
    // so nothing has to be undone.
    if (!haveModule) Fail(L"The macro module of '" + name + L"' cannot be read: " + moduleError);
  } else if (fileExists && ReadModuleFile(native, moduleBytes)) {
    keepText = DeclaresProceduresOnly(moduleBytes);
    // The bytes are parsed only if they are not to be kept as text. If parsing fails, haveModule
    // stays false and the file goes on to the workbook opener below.
    haveModule = keepText || ParseModuleBytes(moduleBytes, ModuleFolder(native), module, &moduleError);
  }
  Workbook* book = nullptr;
  // A workbook file with its macro module beside it: the file's sheets, and the module's macros.
  if (companionExists && fileExists && s.workbookOpener) {
    std::wstring error;
    // A failure here is not final: book stays null, and as the companion has been loaded by now,
    // the module alone is opened as an add-in workbook below.
    book = s.workbookOpener(s.app, native, &error);
  }
  if (!book && !haveModule) {
    // This branch is reached only without a companion, because one that exists has either set
    // haveModule or failed above.
    if (!fileExists) Fail(L"'" + path + L"' could not be found. Check the spelling of the file name.");
    std::wstring error;
    if (s.workbookOpener) book = s.workbookOpener(s.app, native, &error);
    if (!book) Fail(error.empty() ? L"'" + name + L"' cannot be opened: its file format is not supported." : error);
  } else if (!book) {
    // An add-in workbook: the workbook that was active stays active.
    Workbook* active = s.app.activeWorkbook();
    book = &s.app.AddWorkbook(name);
    book->isAddin = true;
    if (active) s.app.Activate(*active);
    size_t cut = native.find_last_of(L'/');
    book->path = cut == std::wstring::npos ? L"" : native.substr(0, cut);
  }
  if (keepText) {
    // The text goes to the runner unparsed and not through AddCodeModule, so this path asks for no
    // recalculation of the open workbooks.
    s.runner.AddModuleText(book->name(), ModuleFolder(native), std::move(moduleBytes));
  } else if (haveModule) {
    // The module is tied to its workbook by name, taken from the workbook itself. WorkbookObject's
    // Close removes it by the same name.
    module.workbook = book->name();
    AddCodeModule(s, std::move(module));
  }
  c.SetObject(Make<WorkbookObject>(app_, book));
}

void WB::GetName(Call& c) { c.SetText(book().name()); }
void WB::GetPath(Call& c) { c.SetText(book().path); }
void WB::GetFullName(Call& c) {
  Workbook& b = book();
  // A workbook that has no folder, such as one never stored, gives its bare name without a leading
  // slash.
  c.SetText(b.path.empty() ? b.name() : b.path + L"/" + b.name());
}
// The workbooks this one links to, as an array (from 1) of their full names in the order of the
// links ([1], [2], ...); Empty when there are none or for another type than workbook links (1).
void WB::LinkSources(Call& c) {
  Workbook& b = book();
  const std::vector<ExternalBook>& links = b.ExternalBooks();
  // The type may be omitted and then counts as 1.
  if (c.Long(0, 1) != 1 || links.empty()) {
    c.SetEmpty();
    return;
  }
  c.SetVariant(VariantList(static_cast<LONG>(links.size()), [&](LONG i, VARIANT& v) {
    std::wstring target = links[static_cast<size_t>(i - 1)].target;
    if (target.rfind(L"file:///", 0) == 0) target.erase(0, 7);
    // A relative target lies beside the workbook.
    const bool absolute = !target.empty() && (target.front() == L'/' || target.front() == L'\\' ||
                                              (target.size() > 1 && target[1] == L':'));
    if (!absolute && !b.path.empty()) target = b.path + L"/" + target;
    v.vt = VT_BSTR;
    // VariantList copies the string into its array and clears v, so this allocation needs no
    // release here.
    v.bstrVal = SysAllocStringLen(target.data(), static_cast<UINT>(target.size()));
  }));
}

void WB::GetWorksheets(Call& c) { c.SetObject(Make<SheetsObject>(app_, &book(), true)); }
void WB::GetSheets(Call& c) { c.SetObject(Make<SheetsObject>(app_, &book(), false)); }
void WB::GetNames(Call& c) { c.SetObject(Make<NamesObject>(app_, &book(), nullptr)); }
void WB::GetWindows(Call& c) { c.SetObject(Make<WindowsObject>(app_, &book())); }

void WB::Close(Call& c) {
  Session& s = S();
  Workbook& b = book();
  bool save = c.Bool(0, false);
  if (save) s.Log(L"Workbook.Close SaveChanges " + b.name());
  // The name is copied because b must not be used once the workbook is closed, and both the error
  // text and RemoveModule need it.
  std::wstring name = b.name();
  // These session tables are keyed by the addresses of the workbook and its sheets. They are
  // cleaned while those still exist, since a later object could get the same address and inherit
  // the old state.
  s.sharedBooks.erase(&b);
  for (size_t i = 0; i < b.SheetCount(); ++i) s.protectedSheets.erase(&b.sheet(i));
  if (!s.app.CloseWorkbook(b)) Fail(L"The workbook '" + name + L"' cannot be closed.");
  s.runner.RemoveModule(name);
}

void WB::Save(Call&) { S().Log(L"Workbook.Save " + book().name()); }

void WB::Activate(Call&) {
  // An add-in never becomes active through this member, in keeping with Open, which gives
  // activation back to the workbook that had it.
  if (book().isAddin) Fail(L"Activate method of Workbook class failed: '" + book().name() + L"' is an add-in.");
  S().app.Activate(book());
}

void WB::GetActiveSheet(Call& c) {
  Sheet* sheet = book().activeSheet();
  // The temporary smart pointer lives until the end of the statement, so the object is still held
  // while SetObject runs. A workbook without an active sheet answers with a null object.
  c.SetObject(sheet ? MakeSheetObject(*app_, *sheet).p : nullptr);
}

void WB::FollowHyperlink(Call& c) {
  std::wstring address = c.Text(0);
  S().Log(L"Workbook.FollowHyperlink " + address + L" " + c.OptText(1).value_or(L"") + L" " +
          (c.Bool(2, false) ? L"True" : L"False"));
}

void WB::GetMultiUserEditing(Call& c) { c.SetBool(S().sharedBooks.count(&book()) > 0); }

}  // namespace sheet::om
