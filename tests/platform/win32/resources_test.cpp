// Resources by module: strings, custom types and bitmaps from a module's compiled-in table, found by
// integer id or case-insensitive name, and refused once the module is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "test_support.h"

namespace {

// Loads one resource module before each test and asks for its strings, raw data and bitmap through
// the Win32 resource calls. A lookup gives a resource handle, which is exchanged for a data handle
// and then for the bytes, so a test follows that order. SetUp ends the test with a fatal assertion
// if the module cannot be loaded, and the bodies rely on that. TearDown releases the module unless
// alpha_ is null, which is how a test that frees it early says so.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    alpha_ = LoadLibraryW(w32test::ModulePath(L"w32test_alpha.so").c_str());
    ASSERT_NE(alpha_, nullptr) << win32::LastLoadError();
  }
  void TearDown() override {
    if (alpha_) FreeLibrary(alpha_);
  }
  HMODULE alpha_ = nullptr;
};

TEST_F(Resources, StringsByIdWithThePlatformsBufferRules) {
  wchar_t buffer[64];
  EXPECT_EQ(LoadStringW(alpha_, 101, buffer, 64), 16);
  EXPECT_STREQ(buffer, L"Hello from alpha");

  // Six units hold five characters and the terminator, so the 16-character string is cut to
  // "Hello" and the result is 5, the zero not counted.
  wchar_t small[6];
  EXPECT_EQ(LoadStringW(alpha_, 101, small, 6), 5);  // truncated, terminated
  EXPECT_STREQ(small, L"Hello");

  // With a size of 0 the buffer argument is the address of a pointer, hence the cast. The text is
  // compared by its returned length of 16, since a string inside a resource need not end in a
  // zero.
  const wchar_t* direct = nullptr;
  EXPECT_EQ(LoadStringW(alpha_, 101, reinterpret_cast<LPWSTR>(&direct), 0), 16);  // read-only pointer
  EXPECT_EQ(std::wstring(direct, 16), L"Hello from alpha");

  // The planted x shows that the call itself writes the terminator; the result 0 alone would look
  // the same as a failure.
  buffer[0] = L'x';
  EXPECT_EQ(LoadStringW(alpha_, 102, buffer, 64), 0);  // an empty string
  EXPECT_EQ(buffer[0], L'\0');

  struct Case {
    const char* label;
    HINSTANCE module;
    UINT id;
    LPWSTR buffer;
    DWORD error;
  };
  const Case cases[] = {
      {"unknown id", alpha_, 999, buffer, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"null buffer", alpha_, 101, nullptr, ERROR_INVALID_PARAMETER},
      {"module without resources", GetModuleHandleW(nullptr), 101, buffer, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"bad module", reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x4D00FFFF)), 101, buffer, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so that the code read below cannot be left over from the row before.
    SetLastError(0);
    EXPECT_EQ(LoadStringW(c.module, c.id, c.buffer, 64), 0) << c.label;
    EXPECT_EQ(GetLastError(), c.error) << c.label;
  }
}

TEST_F(Resources, CustomResourcesByNameOrId) {
  const unsigned char model[] = {'M', 'O', 'D', 'E', 'L', 0, 1, 2, 3};
  const unsigned char raw[] = {0xDE, 0xAD, 0xBE, 0xEF};
  struct Case {
    const char* label;
    LPCWSTR name;
    LPCWSTR type;
    const unsigned char* data;
    DWORD size;
  };
  // Four spellings lead to two resources. "#7" and "#10" are the text forms of the integer ids 7
  // and 10, and 10 is RT_RCDATA. The nine bytes of model include a zero, so contents are compared
  // by size and not as text.
  const Case cases[] = {
      {"string names", L"Sample", L"MODEL", model, sizeof model},
      {"names ignore case", L"SAMPLE", L"model", model, sizeof model},
      {"integer id", MAKEINTRESOURCEW(7), RT_RCDATA, raw, sizeof raw},
      {"#id form", L"#7", L"#10", raw, sizeof raw},
  };
  for (const auto& c : cases) {
    HRSRC found = FindResourceW(alpha_, c.name, c.type);
    ASSERT_NE(found, nullptr) << c.label;
    HGLOBAL loaded = LoadResource(alpha_, found);
    ASSERT_NE(loaded, nullptr) << c.label;
    EXPECT_EQ(LoadResource(alpha_, found), loaded) << c.label;
    const void* data = LockResource(loaded);
    // Fatal on purpose: with a wrong size the memcmp below could read past the end of the
    // resource.
    ASSERT_EQ(SizeofResource(alpha_, found), c.size) << c.label;
    EXPECT_EQ(std::memcmp(data, c.data, c.size), 0) << c.label;
  }
}

TEST_F(Resources, PackedEntriesAreFoundBesideThePlainOnes) {
  wchar_t buffer[64];
  EXPECT_EQ(LoadStringW(alpha_, 103, buffer, 64), 11);
  EXPECT_STREQ(buffer, L"Packed text");
  EXPECT_EQ(LoadStringW(alpha_, 101, buffer, 64), 16);  // the plain table's string still there

  const unsigned char raw[] = {1, 2, 3, 4};
  // The element type is written out because the macro's result and the literal need not share one
  // type for the list to deduce.
  for (LPCWSTR name : std::initializer_list<LPCWSTR>{MAKEINTRESOURCEW(9), L"#9"}) {
    HRSRC found = FindResourceW(alpha_, name, RT_RCDATA);
    ASSERT_NE(found, nullptr);
    HGLOBAL loaded = LoadResource(alpha_, found);
    EXPECT_EQ(LoadResource(alpha_, FindResourceW(alpha_, name, L"#10")), loaded);  // one resource, one handle
    ASSERT_EQ(SizeofResource(alpha_, found), sizeof raw);
    EXPECT_EQ(std::memcmp(LockResource(loaded), raw, sizeof raw), 0);
  }
  // A type both tables hold, an id neither has.
  SetLastError(0);
  EXPECT_EQ(FindResourceW(alpha_, MAKEINTRESOURCEW(10), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(Resources, MissingResourcesAndStaleHandles) {
  struct Case {
    const char* label;
    HMODULE module;
    LPCWSTR name;
    LPCWSTR type;
    DWORD error;
  };
  HMODULE beta = LoadLibraryW(w32test::ModulePath(L"w32test_beta.so").c_str());
  // The error tells how far the search got. NOSUCHTYPE fails at the type, while "Other" and id 8
  // fail one level down, at the name. beta is asked for a pair that alpha_ does hold, which shows
  // that a search stays inside the module it is given.
  const Case cases[] = {
      {"unknown type", alpha_, L"Sample", L"NOSUCHTYPE", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"unknown name", alpha_, L"Other", L"MODEL", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"unknown id", alpha_, MAKEINTRESOURCEW(8), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"another module's resource", beta, L"Sample", L"MODEL", ERROR_RESOURCE_DATA_NOT_FOUND},
      {"null name", alpha_, nullptr, L"MODEL", ERROR_INVALID_PARAMETER},
      {"bad module", reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x4D00FFFF)), L"Sample", L"MODEL", ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr) << c.label;
    EXPECT_EQ(GetLastError(), c.error) << c.label;
  }
  FreeLibrary(beta);

  HRSRC found = FindResourceW(alpha_, L"Sample", L"MODEL");
  HGLOBAL loaded = LoadResource(alpha_, found);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(LoadResource(GetModuleHandleW(nullptr), found), nullptr);  // not that module's
  // SetUp took one reference, and this gives it back while found and loaded are still held, which
  // makes both of them stale.
  FreeLibrary(alpha_);
  // Keeps TearDown from freeing the same handle again.
  alpha_ = nullptr;
  EXPECT_EQ(LockResource(loaded), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(SizeofResource(nullptr, found), 0u);
  EXPECT_EQ(LoadResource(nullptr, found), nullptr);
}

TEST_F(Resources, BitmapRecordsWhichResourceItIs) {
  HBITMAP bitmap = LoadBitmapW(alpha_, MAKEINTRESOURCEW(200));
  ASSERT_NE(bitmap, nullptr);
  win32::BitmapInfo info{};
  ASSERT_TRUE(win32::DescribeBitmap(bitmap, &info));
  EXPECT_EQ(info.module, alpha_);
  EXPECT_EQ(info.id, 200u);
  EXPECT_EQ(info.size, 4u);
  // Only the first two of the four bytes are compared.
  EXPECT_EQ(std::memcmp(info.data, "BM", 2), 0);
  EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap)));
  // A second delete must fail, and the description must go with the object, or a stale handle
  // would pass for a live bitmap.
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap)));
  EXPECT_FALSE(win32::DescribeBitmap(bitmap, &info));
  EXPECT_EQ(LoadBitmapW(alpha_, MAKEINTRESOURCEW(201)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

}  // namespace
