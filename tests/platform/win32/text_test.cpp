// Text: UTF-8 and UTF-32 conversions, FormatMessageW's system texts, the path rule and the locale.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "test_support.h"

namespace {

// Checks text going in and out of the platform layer: encodings, system messages, path spelling
// and locale values. A wide character is one 32-bit unit here, so a single unit holds any Unicode
// scalar. The conversion helpers call the API twice, first without a buffer to get the length and
// then to fill a string of that size. They turn a failure into an empty string, so the error
// tables call the API directly and read the last error.
std::wstring ToWide(const std::string& utf8, DWORD flags = 0) {
  int n = MultiByteToWideChar(CP_UTF8, flags, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (n) MultiByteToWideChar(CP_UTF8, flags, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string ToUtf8(const std::wstring& wide, DWORD flags = 0) {
  // CP_ACP is used while the expected bytes are UTF-8, so these tests also hold the default code
  // page to UTF-8. The length is passed explicitly, which lets an embedded zero through and adds
  // no terminator. An empty string measures as 0 and skips the second call.
  int n = WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  if (n) WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

TEST(TextConversion, Utf8ToUtf32) {
  struct Case {
    const char* label;
    std::string utf8;
    std::wstring wide;
  };
  const std::wstring bad(1, 0xFFFD);
  // The number of marks is part of the rule. A cut-off sequence that was valid so far gives one
  // mark, so E2 82 followed by x becomes one mark and x. Bytes that can never form a valid
  // sequence give one mark each: A0 may not follow ED, so ED A0 80 gives three.
  const Case cases[] = {
      {"ascii", "Solver", L"Solver"},
      {"two bytes", "Z\xC3\xBCrich", L"Z\u00fcrich"},
      {"three bytes", "\xE2\x82\xAC", L"\u20ac"},
      {"four bytes: one unit, no surrogates", "\xF0\x9F\x98\x80", std::wstring(1, 0x1F600)},
      {"largest scalar", "\xF4\x8F\xBF\xBF", std::wstring(1, 0x10FFFF)},
      {"embedded zero", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"truncated sequence", "\xC3", bad},
      {"truncated three-byte sequence then ascii", "\xE2\x82x", bad + L"x"},
      {"encoded surrogate", "\xED\xA0\x80", bad + bad + bad},
      {"overlong slash", "\xC0\xAF", bad + bad},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
      {"stray continuation", "\x80z", bad + L"z"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToWide(c.utf8), c.wide) << c.label;
  for (const auto& c : cases) {
    // Rows with a replacement mark are left out, since the original bytes cannot be recovered from
    // it.
    if (c.wide.find(L'\xFFFD') == std::wstring::npos) {
      EXPECT_EQ(ToUtf8(c.wide), c.utf8) << "back: " << c.label;
    }
  }
}

TEST(TextConversion, Utf32ToUtf8ReplacesWhatIsNotAScalar) {
  const std::string replacement = "\xEF\xBF\xBD";
  // The first and last surrogates, then the first value above U+10FFFF; each gives exactly one
  // mark.
  EXPECT_EQ(ToUtf8(std::wstring(1, 0xD800)), replacement);
  EXPECT_EQ(ToUtf8(std::wstring(1, 0xDFFF)), replacement);
  EXPECT_EQ(ToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), replacement);
  EXPECT_EQ(ToUtf8(std::wstring(1, 0x1F600)), "\xF0\x9F\x98\x80");
}

TEST(TextConversion, CountsBuffersAndErrors) {
  wchar_t wide[8];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);  // -1 counts the zero
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 8), 4);
  EXPECT_STREQ(wide, L"abc");
  char narrow[8];
  // Two bytes for the letter and one for the zero. The table below offers 2 for the same text and
  // must be refused.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00e9", -1, narrow, 8, nullptr, nullptr), 3);
  EXPECT_STREQ(narrow, "\xC3\xA9");

  BOOL usedDefault = FALSE;
  struct Case {
    const char* label;
    // Wrapping each call lets two functions with different arguments share one table; the lambdas
    // write to the buffers above by reference.
    std::function<int()> call;
    DWORD error;
  };
  // Each row must return 0, so only the last error tells the causes apart. The two strict rows use
  // input that converts to a replacement mark when the flag is absent. UTF-8 can express every
  // scalar, so a default character or a used-default flag has no meaning there and is an invalid
  // parameter.
  const Case cases[] = {
      {"buffer too small", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, wide, 3); }, ERROR_INSUFFICIENT_BUFFER},
      {"narrow buffer too small", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"\u00e9", -1, narrow, 2, nullptr, nullptr); }, ERROR_INSUFFICIENT_BUFFER},
      {"null source", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"zero length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"negative length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", -2, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"null buffer with a size", [&] { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 8); }, ERROR_INVALID_PARAMETER},
      {"other code page", [&] { return MultiByteToWideChar(1252, 0, "abc", 3, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"unknown flag", [&] { return MultiByteToWideChar(CP_UTF8, 0x40000, "abc", 3, wide, 8); }, ERROR_INVALID_FLAGS},
      {"strict and invalid", [&] { return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3", 1, wide, 8); }, ERROR_NO_UNICODE_TRANSLATION},
      {"strict narrow and a surrogate", [&] { return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, L"\xD800", 1, narrow, 8, nullptr, nullptr); }, ERROR_NO_UNICODE_TRANSLATION},
      {"default character with UTF-8", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, narrow, 8, "?", nullptr); }, ERROR_INVALID_PARAMETER},
      {"used-default flag with UTF-8", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, narrow, 8, nullptr, &usedDefault); }, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.label;
    EXPECT_EQ(GetLastError(), c.error) << c.label;
  }
}

// The default flags leave inserts such as %1 in the text as they are. A failed call returns 0
// characters and so gives an empty string.
std::wstring SystemText(DWORD id, DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                        void* args = nullptr) {
  wchar_t buffer[1024];
  DWORD n = FormatMessageW(flags, nullptr, id, 0, buffer, 1024, args);
  return std::wstring(buffer, n);
}

TEST(FormatMessage, SystemTextsOfErrorCodesAndHresults) {
  struct Case {
    DWORD id;
    const wchar_t* text;
  };
  // An HRESULT of the form 0x8007xxxx carries a Win32 code in its low half: E_ACCESSDENIED is
  // 0x80070005 and gets the text of error 5. E_FAIL and the 0x8002 codes have texts of their own.
  // Each text ends in a line break, which callers must expect.
  const Case cases[] = {
      {0, L"The operation completed successfully.\r\n"},
      {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified.\r\n"},
      {ERROR_MOD_NOT_FOUND, L"The specified module could not be found.\r\n"},
      {static_cast<DWORD>(E_INVALIDARG), L"The parameter is incorrect.\r\n"},
      {static_cast<DWORD>(E_ACCESSDENIED), L"Access is denied.\r\n"},
      {static_cast<DWORD>(E_FAIL), L"Unspecified error\r\n"},
      {static_cast<DWORD>(E_NOINTERFACE), L"No such interface supported\r\n"},
      {0x80020005u, L"Type mismatch.\r\n"},
      {0x8002000Au, L"Out of present range.\r\n"},
      {ERROR_BAD_EXE_FORMAT, L"%1 is not a valid Win32 application.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemText(c.id), c.text) << std::hex << c.id;
}

TEST(FormatMessage, InsertsBuffersAndErrors) {
  // FORMAT_MESSAGE_ARGUMENT_ARRAY makes the last parameter a plain array of pointers; without that
  // flag it would be read as a va_list.
  const wchar_t* args[] = {L"x.dll"};
  EXPECT_EQ(SystemText(ERROR_BAD_EXE_FORMAT, FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, args),
            L"x.dll is not a valid Win32 application.\r\n");
  const wchar_t* two[] = {L"one", L"two"};
  wchar_t buffer[64];
  // Inserts are chosen by number, not by position, so %2 takes "two" although it comes first. A
  // doubled percent sign prints as one.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, L"%2 then %1: 100%%", 0, 0,
                           buffer, 64, two);
  EXPECT_EQ(std::wstring(buffer, n), L"two then one: 100%");

  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores the address of its own memory in this
  // pointer, which is why the address of allocated is cast to a buffer. The caller owns that
  // memory and returns it with LocalFree, whose null result means success.
  LPWSTR allocated = nullptr;
  n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPWSTR>(&allocated), 0, nullptr);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::wstring(allocated, n), L"Access is denied.\r\n");
  EXPECT_EQ(LocalFree(allocated), nullptr);

  struct Case {
    const char* label;
    DWORD flags;
    DWORD id;
    DWORD size;
    DWORD error;
  };
  // The third row is the %1 text without the ignore flag and without arguments: it is refused, not
  // printed with the insert left in. The second offers 5 characters for a text of 19.
  const Case cases[] = {
      {"unknown code", FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0x12345, 64, ERROR_MR_MID_NOT_FOUND},
      {"buffer too small", FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, ERROR_ACCESS_DENIED, 5, ERROR_INSUFFICIENT_BUFFER},
      {"insert without arguments", FORMAT_MESSAGE_FROM_SYSTEM, ERROR_BAD_EXE_FORMAT, 64, ERROR_INVALID_PARAMETER},
      {"no source", 0, ERROR_ACCESS_DENIED, 64, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FormatMessageW(c.flags, nullptr, c.id, 0, buffer, c.size, nullptr), 0u) << c.label;
    EXPECT_EQ(GetLastError(), c.error) << c.label;
  }
  int notOurs = 0;
  // LocalFree hands back the pointer it could not free, here the address of a local variable.
  EXPECT_EQ(LocalFree(&notOurs), &notOurs);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Paths, EitherSeparatorInNativeOut) {
  struct Case {
    const wchar_t* in;
    const char* out;
  };
  // A drive is dropped only when a letter stands before the colon, so "1:not-a-drive" stays whole.
  // "C:relative\x" loses its drive and becomes a relative path. The double separator that starts a
  // server path is kept.
  const Case cases[] = {
      {L"C:\\Users\\me\\Ambrel32.xll", "/Users/me/Ambrel32.xll"},
      {L"c:/mixed\\separators/file.txt", "/mixed/separators/file.txt"},
      {L"dir\\sub/file", "dir/sub/file"},
      {L"/already/native", "/already/native"},
      {L"C:relative\\x", "relative/x"},
      {L"\\\\server\\share\\f", "//server/share/f"},
      {L"1:not-a-drive", "1:not-a-drive"},
      {L"Z\u00fcrich\\\u20ac.xlsx", "Z\xC3\xBCrich/\xE2\x82\xAC.xlsx"},
      {L"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::NativePath(c.in), c.out);
  EXPECT_EQ(win32::NativePathW(L"a\\b"), L"a/b");
}

// The paths whose drive the native form drops, which a program taking a user's path refuses.
TEST(Paths, ADrivePrefixIsRecognised) {
  // Only the first two characters decide: an ASCII letter, then a colon. A colon further on, as in
  // dir/x:y, does not count, nor does an accented letter before it.
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"x:victim.xlsx", true}, {L"C:\\dir\\name.xlsx", true}, {L"c:/x", true},   {L"Z:", true},
      {L"victim.xlsx", false},  {L"1:not-a-drive", false},      {L"dir/x:y", false}, {L"::", false},
      {L"", false},             {L"x", false},                  {L"\u00e9:x", false},
  };
  for (const auto& [path, drive] : cases) EXPECT_EQ(win32::HasDrivePrefix(path), drive) << std::wstring(path);
}

// The locale settings outlive a single test, so TearDown puts the defaults back, even after a
// failed assertion. Info returns "<error>" when the call gives 0, which keeps a failure apart from
// any real value.
class Locale : public ::testing::Test {
 protected:
  void TearDown() override { win32::SetLocaleSettings({}); }
  static std::wstring Info(LCID lcid, DWORD type) {
    wchar_t buffer[8];
    int n = GetLocaleInfoW(lcid, type, buffer, 8);
    return n > 0 ? std::wstring(buffer) : L"<error>";
  }
};

TEST_F(Locale, UserSettingsAsTheHostSetsThem) {
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), L".");
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SLIST), L",");
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  // In order: decimal, list and thousands separators, then the language id, which is read back as
  // four hexadecimal digits, "0407".
  win32::SetLocaleSettings({L',', L';', L'.', 0x0407});
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), L",");
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SLIST), L";");
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND), L".");
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE), L"0407");
  EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
  EXPECT_EQ(Info(0x0409, LOCALE_SDECIMAL), L".");  // a named locale keeps its own separators
  EXPECT_EQ(Info(0x040C, LOCALE_SLIST), L";");

  // With no buffer the call returns the size needed: one separator and the zero, so 2. One unit is
  // therefore too small in the next call.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0), 2);
  wchar_t one[1];
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, one, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The buffer is still too small, yet the unknown type is what gets reported, and the unknown
  // locale after it: both are checked before the size.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x9999, one, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(GetLocaleInfoW(0x7777, LOCALE_SDECIMAL, one, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
