// Modules: reference counts with one attach and one detach, exports by name and ordinal, the host's
// own module, modules registered by name, re-entrant loading, and the error codes of bad requests.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

// Loads shared objects through the Win32 module functions and checks the handles, error codes and
// attach and detach calls that result. The loaded modules look up TestRecordModuleEvent in the
// host's export table and call it with their name and the reason, which appends to this log; the
// tests then compare the log or count in it. The fixture registers the host again before a test
// and clears the log, but loaded modules belong to the process, so a test has to give back the
// references it takes or a later one sees no fresh attach.
std::vector<std::pair<std::string, DWORD>> events;

// Modules reach this through a cast of the looked-up address, so the signature has to match
// TestRecorder in recorder.h; nothing checks it. The name is stored as a std::string copy because
// the literal it points to lives in the module and goes away when that is unloaded.
void TestRecordModuleEvent(const char* module, DWORD reason) { events.emplace_back(module, reason); }
int HostOnly() { return 1234; }

// The first name has to be spelled as recorder.h looks it up. Without a match RecordModuleEvent
// skips the call silently and the counts in these tests stay 0.
const WIN32_EXPORT kHostExports[] = {
    {0, "TestRecordModuleEvent", WIN32_PROC(TestRecordModuleEvent)},
    {3, "HostOnly", WIN32_PROC(HostOnly)},
};
const WIN32_MODULE_DESCRIPTOR kHost{nullptr, kHostExports, std::size(kHostExports), nullptr, 0};

// Each comparison yields 0 or 1 and is added up: with beta's attach and alpha's attach in the log,
// Count("alpha", DLL_PROCESS_ATTACH) is 1.
int Count(const std::string& module, DWORD reason) {
  int n = 0;
  for (const auto& e : events) n += e.first == module && e.second == reason;
  return n;
}

using IntFn = int (*)();
using AddFn = int (*)(int, int);

class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = Win32RegisterHostModule(nullptr, &kHost);
    // Cleared here and nowhere else, so counts add up over all loads of one test.
    events.clear();
  }
  HMODULE host_ = nullptr;
  const std::wstring alpha_ = w32test::ModulePath(L"w32test_alpha.so");
};

TEST_F(Modules, LoadedTwiceIsAttachedOnceAndDetachedWithTheLastReference) {
  HMODULE first = LoadLibraryW(alpha_.c_str());
  ASSERT_NE(first, nullptr) << win32::LastLoadError();
  // The same path with the other separator has to lead to the same handle, not to a second copy of
  // the module.
  std::wstring backslashed = alpha_;
  for (auto& c : backslashed)
    if (c == L'/') c = L'\\';
  HMODULE second = LoadLibraryW(backslashed.c_str());
  EXPECT_EQ(first, second);
  EXPECT_EQ(Count("alpha", DLL_PROCESS_ATTACH), 1);

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(Count("alpha", DLL_PROCESS_DETACH), 0);
  // One reference is left, so the handle still resolves exports although the first one was freed.
  EXPECT_NE(GetProcAddress(second, "AlphaAdd"), nullptr);

  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(Count("alpha", DLL_PROCESS_DETACH), 1);
  // The last reference is gone: the handle is now only a stale number, which has to be recognised
  // and refused rather than followed.
  EXPECT_EQ(GetProcAddress(second, "AlphaAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FreeLibrary(second));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Both counts equal the round number because the log is not cleared in between: after round 2
// there are two attaches and two detaches. The look-up by ordinal shows that the export table is
// in place again after a reload, since the dynamic linker knows no ordinals.
TEST_F(Modules, ReloadedModuleIsAttachedAgainWithItsExportTable) {
  for (int round = 1; round <= 2; ++round) {
    HMODULE m = LoadLibraryW(alpha_.c_str());
    ASSERT_NE(m, nullptr);
    auto ordinalOnly = reinterpret_cast<IntFn>(GetProcAddress(m, MAKEINTRESOURCEA(5)));
    ASSERT_NE(ordinalOnly, nullptr) << "round " << round;
    EXPECT_EQ(ordinalOnly(), 7);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(Count("alpha", DLL_PROCESS_ATTACH), round);
    EXPECT_EQ(Count("alpha", DLL_PROCESS_DETACH), round);
  }
}

TEST_F(Modules, ExportsByNameAndOrdinal) {
  HMODULE m = LoadLibraryW(alpha_.c_str());
  ASSERT_NE(m, nullptr);
  struct Case {
    const char* label;
    LPCSTR name;
    int expected;  // the function's answer; 0: not found
  };
  // The expected answer also picks how the export is called: 5 means the two-argument AlphaAdd,
  // called as 2 + 3, and other non-zero answers mean a function without arguments. An export
  // without arguments that returns 5 or 0 would therefore be handled wrongly by the loop below.
  const Case cases[] = {
      {"name in the table", "AlphaAdd", 5},
      {"ordinal of a named export", MAKEINTRESOURCEA(1), 5},
      {"ordinal-only export", MAKEINTRESOURCEA(5), 7},
      {"name through the dynamic linker", "AlphaLinkerOnly", 42},
      {"unknown ordinal", MAKEINTRESOURCEA(2), 0},
      {"ordinal zero", MAKEINTRESOURCEA(0), 0},
      {"unknown name", "NoSuchExport", 0},
      {"empty name", "", 0},
      {"the host's export is not the module's", "TestRecordModuleEvent", 0},
      {"a dependency's symbol is not the module's", "GetLastError", 0},
  };
  for (const auto& c : cases) {
    // Reset so that the code read afterwards comes from this look-up and not from an earlier case.
    SetLastError(0);
    FARPROC f = GetProcAddress(m, c.name);
    if (c.expected == 0) {
      EXPECT_EQ(f, nullptr) << c.label;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << c.label;
    } else if (c.expected == 5) {
      ASSERT_NE(f, nullptr) << c.label;
      EXPECT_EQ(reinterpret_cast<AddFn>(f)(2, 3), 5) << c.label;
    } else {
      ASSERT_NE(f, nullptr) << c.label;
      EXPECT_EQ(reinterpret_cast<IntFn>(f)(), c.expected) << c.label;
    }
  }
  FreeLibrary(m);
}

TEST_F(Modules, NullModuleIsTheHostAndOffersOnlyWhatTheHostRegistered) {
  EXPECT_EQ(GetModuleHandleW(nullptr), host_);
  EXPECT_EQ(GetModuleHandleA(nullptr), host_);
  auto byName = reinterpret_cast<IntFn>(GetProcAddress(nullptr, "HostOnly"));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName(), 1234);
  // Ordinal 3 and the name stand in one table row, so both look-ups give the same address.
  EXPECT_EQ(reinterpret_cast<IntFn>(GetProcAddress(host_, MAKEINTRESOURCEA(3))), byName);
  // The program has these symbols, but the host did not offer them.
  for (const char* name : {"main", "GetLastError", "AlphaAdd"}) {
    EXPECT_EQ(GetProcAddress(host_, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << name;
  }
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // The string is built from the returned length. The expected name ties this test to a program
  // file called test_win32.
  EXPECT_EQ(std::wstring(path, n), w32test::ProgramFolder() + L"/test_win32");
  EXPECT_TRUE(FreeLibrary(host_));  // the program stays
  EXPECT_EQ(GetModuleHandleW(nullptr), host_);
}

// Answers 4, a value by which the test recognises that the look-up reached this function.
int Excel4vStandIn() { return 4; }

TEST_F(Modules, NamedModuleIsFoundByItsFileNameUnderAnyFolder) {
  // Static, so the table and the descriptor outlive the registration, whatever it keeps of them.
  static const WIN32_EXPORT exports[] = {{1, "Excel4v", WIN32_PROC(Excel4vStandIn)}};
  static const WIN32_MODULE_DESCRIPTOR descriptor{nullptr, exports, 1, nullptr, 0};
  HMODULE named = Win32RegisterNamedModule(L"XLCall32.dll", &descriptor);
  ASSERT_NE(named, nullptr);
  // The spellings differ in case, in folder, in separator and in having an extension at all; none
  // of the folders has to exist.
  for (const wchar_t* request : {L"XLCall32.dll", L"xlcall32.DLL", L"C:\\Program Files\\Host\\XLCALL32.dll",
                                 L"/any/folder/xlcall32.dll", L"xlcall32"}) {
    HMODULE m = LoadLibraryW(request);
    EXPECT_EQ(m, named) << request;
    FreeLibrary(m);
  }
  // This reference is not given back, and the unregistration further down is still expected to
  // succeed.
  EXPECT_EQ(LoadLibraryA("XLCALL32.DLL"), named);
  EXPECT_EQ(GetModuleHandleW(L"XLCALL32.DLL"), named);
  auto f = reinterpret_cast<IntFn>(GetProcAddress(named, "Excel4v"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f(), 4);
  EXPECT_EQ(GetProcAddress(named, "Excel12v"), nullptr);
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(named, path, MAX_PATH);
  // Reported in the program's folder and with the spelling used at registration, not that of the
  // last request.
  EXPECT_EQ(std::wstring(path, n), w32test::ProgramFolder() + L"/XLCall32.dll");

  EXPECT_TRUE(Win32UnregisterNamedModule(L"xlcall32.dll"));
  EXPECT_EQ(LoadLibraryW(L"XLCall32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // Unregistering makes the handle itself invalid, so the code differs from that of a name the
  // module does not export.
  EXPECT_EQ(GetProcAddress(named, "Excel4v"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(Win32UnregisterNamedModule(L"xlcall32.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, AttachEntryMayLoadAnotherModule) {
  HMODULE beta = LoadLibraryW(w32test::ModulePath(L"w32test_beta.so").c_str());
  ASSERT_NE(beta, nullptr) << win32::LastLoadError();
  // BetaMain records its event before it calls LoadLibraryW, which is why beta comes first
  // although alpha's attach finishes earlier.
  const std::vector<std::pair<std::string, DWORD>> attached = {{"beta", DLL_PROCESS_ATTACH},
                                                               {"alpha", DLL_PROCESS_ATTACH}};
  EXPECT_EQ(events, attached);
  auto hasAlpha = reinterpret_cast<IntFn>(GetProcAddress(beta, "BetaHasAlpha"));
  ASSERT_NE(hasAlpha, nullptr);
  EXPECT_EQ(hasAlpha(), 1);
  // GetModuleHandleW adds no reference, so the one held by beta stays the only one and freeing
  // beta below unloads alpha too.
  HMODULE alpha = GetModuleHandleW(L"W32TEST_ALPHA.SO");
  EXPECT_NE(alpha, nullptr);

  EXPECT_TRUE(FreeLibrary(beta));
  EXPECT_EQ(Count("beta", DLL_PROCESS_DETACH), 1);
  EXPECT_EQ(Count("alpha", DLL_PROCESS_DETACH), 1);
  EXPECT_EQ(GetModuleHandleW(L"w32test_alpha.so"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, RefusedAttachFailsTheLoadAndUnloads) {
  EXPECT_EQ(LoadLibraryW(w32test::ModulePath(L"w32test_refuse.so").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  // The detach follows although the attach was refused. RefuseMain returns FALSE for the attach
  // only, so the log shows exactly this pair.
  const std::vector<std::pair<std::string, DWORD>> expected = {{"refuse", DLL_PROCESS_ATTACH},
                                                               {"refuse", DLL_PROCESS_DETACH}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(GetModuleHandleW(L"w32test_refuse.so"), nullptr);
}

TEST_F(Modules, UndeclaredModuleOffersItsOwnSymbolsByName) {
  HMODULE plain = LoadLibraryW(w32test::ModulePath(L"w32test_plain.so").c_str());
  ASSERT_NE(plain, nullptr);
  auto value = reinterpret_cast<IntFn>(GetProcAddress(plain, "PlainValue"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 99);
  // The module uses malloc, so a plain search through the dynamic linker would also find it in the
  // C library; a symbol counts only if the module itself defines it.
  EXPECT_EQ(GetProcAddress(plain, "malloc"), nullptr);
  EXPECT_EQ(GetProcAddress(plain, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(plain));
}

TEST_F(Modules, BareNameIsLookedUpInTheHostsFolderIgnoringCase) {
  HMODULE byPath = LoadLibraryW(alpha_.c_str());
  HMODULE byName = LoadLibraryW(L"W32TEST_ALPHA.SO");
  EXPECT_NE(byPath, nullptr);
  EXPECT_EQ(byName, byPath);
  EXPECT_EQ(Count("alpha", DLL_PROCESS_ATTACH), 1);
  // Two loads took two references, so it needs both calls before the detach is recorded.
  FreeLibrary(byName);
  FreeLibrary(byPath);
  EXPECT_EQ(Count("alpha", DLL_PROCESS_DETACH), 1);
}

TEST_F(Modules, ModuleOfAnAddressAndFileNames) {
  HMODULE m = LoadLibraryW(alpha_.c_str());
  ASSERT_NE(m, nullptr);
  FARPROC add = GetProcAddress(m, "AlphaAdd");
  HMODULE owner = nullptr;
  // With the from-address flag the second argument is an address inside the module, not a name.
  // The unchanged-refcount flag means that owner must not be freed; the single FreeLibrary at the
  // end matches the single load.
  EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(add), &owner));
  EXPECT_EQ(owner, m);

  wchar_t full[MAX_PATH];
  DWORD n = GetModuleFileNameW(m, full, MAX_PATH);
  EXPECT_EQ(std::wstring(full, n), alpha_);
  // Too small: truncated and terminated, the buffer's size returned.
  wchar_t small[8];
  EXPECT_EQ(GetModuleFileNameW(m, small, 8), 8u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Of the 8 characters one is the terminating zero, so 7 of the path fit, while the returned
  // count is 8.
  EXPECT_EQ(std::wstring(small), alpha_.substr(0, 7));
  char narrow[MAX_PATH];
  n = GetModuleFileNameA(m, narrow, MAX_PATH);
  EXPECT_EQ(std::string(narrow, n), std::filesystem::path(alpha_).string());
  FreeLibrary(m);
}

// A module is one file: reached through a link to the file, a linked folder or ".." it is the
// module already loaded, named by its real path.
TEST_F(Modules, TheSameFileThroughLinksIsTheSameModule) {
  w32test::TempFolder folder;
  const std::filesystem::path real(alpha_);
  std::filesystem::create_symlink(real, folder.path() / "alias.so");
  std::filesystem::create_directory_symlink(real.parent_path(), folder.path() / "bin");
  std::filesystem::create_directory(folder.path() / "sub");
  // An alias of the file, a linked folder, and a path that goes into sub and back out before it
  // takes the linked folder.
  const std::wstring ways[] = {
      folder.File(L"alias.so"),
      (folder.path() / "bin" / real.filename()).wstring(),
      (folder.path() / "sub" / ".." / "bin" / real.filename()).wstring(),
  };
  HMODULE m = LoadLibraryW(alpha_.c_str());
  ASSERT_NE(m, nullptr) << win32::LastLoadError();
  for (const std::wstring& way : ways) {
    // Narrowed character by character, for the failure messages only.
    const std::string shown(way.begin(), way.end());
    EXPECT_EQ(GetModuleHandleW(way.c_str()), m) << shown;
    HMODULE again = LoadLibraryW(way.c_str());
    EXPECT_EQ(again, m) << shown;
    wchar_t full[MAX_PATH];
    const DWORD n = GetModuleFileNameW(again, full, MAX_PATH);
    EXPECT_EQ(std::wstring(full, n), alpha_) << shown;
    FreeLibrary(again);
  }
  EXPECT_EQ(Count("alpha", DLL_PROCESS_ATTACH), 1);
  FreeLibrary(m);
  EXPECT_EQ(Count("alpha", DLL_PROCESS_DETACH), 1);
  // Loaded first through a link, it is named by the file the link reaches.
  m = LoadLibraryW(ways[0].c_str());
  ASSERT_NE(m, nullptr) << win32::LastLoadError();
  wchar_t full[MAX_PATH];
  const DWORD n = GetModuleFileNameW(m, full, MAX_PATH);
  EXPECT_EQ(std::wstring(full, n), alpha_);
  EXPECT_EQ(GetModuleHandleW(alpha_.c_str()), m);
  FreeLibrary(m);
}

TEST_F(Modules, BadRequestsGiveTheirErrorCodes) {
  w32test::TempFolder folder;
  std::wstring notAModule = folder.File(L"not_a_module.so");
  std::ofstream(std::filesystem::path(notAModule)) << "plain text";

  struct Case {
    const wchar_t* label;
    const wchar_t* name;
    DWORD error;
  };
  // Null is a bad parameter, while an empty name is a module that cannot be found. A file that
  // exists but is no shared object has a code of its own.
  const Case cases[] = {
      {L"null", nullptr, ERROR_INVALID_PARAMETER},
      {L"empty", L"", ERROR_MOD_NOT_FOUND},
      {L"missing folder", L"/no/such/folder/x.so", ERROR_MOD_NOT_FOUND},
      {L"missing bare name", L"no_such_module_anywhere.so", ERROR_MOD_NOT_FOUND},
      {L"not a shared object", notAModule.c_str(), ERROR_BAD_EXE_FORMAT},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name), nullptr) << c.label;
    EXPECT_EQ(GetLastError(), c.error) << c.label;
  }
  EXPECT_FALSE(win32::LastLoadError().empty());

  // A made-up handle that must be refused without being followed as a pointer.
  HMODULE bogus = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x12345678));
  EXPECT_FALSE(FreeLibrary(bogus));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetProcAddress(bogus, "AlphaAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  wchar_t path[MAX_PATH];
  // For the same bad handle the file name query reports a missing module, where FreeLibrary and
  // GetProcAddress report an invalid handle.
  EXPECT_EQ(GetModuleFileNameW(bogus, path, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetModuleHandleW(L"never_loaded.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(GetModuleHandleExW(0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Win32RegisterNamedModule(nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
