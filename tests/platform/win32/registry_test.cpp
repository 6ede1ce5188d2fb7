// The registry: values of every type round-tripping through the text file, buffer-size rules,
// case-insensitive names that keep their case, enumeration order, deletion, and bad input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

// Checks the registry functions against a store that lives in memory and, when SetRegistryFile
// names a file, is also kept there as text. Many tests follow one path: write through the Reg
// functions or lay out a file by hand, attach the file again so that memory is rebuilt from it,
// then read back and compare. Values are handled as raw bytes, so a comparison covers type, size
// and terminator alike. The store is shared by the whole process, which is why the fixture
// detaches from the file before and after each test. The last tests group changes into sets and
// let forked processes write to one file.
std::vector<BYTE> Bytes(const void* data, size_t size) {
  auto p = static_cast<const BYTE*>(data);
  return {p, p + size};
}
// Counts the terminating zero, as the registry stores it: "hello" gives (5 + 1) * sizeof(wchar_t)
// bytes. Reading one past size() is allowed because c_str() ends in a zero.
std::vector<BYTE> Text(const std::wstring& s) { return Bytes(s.c_str(), (s.size() + 1) * sizeof(wchar_t)); }
std::vector<BYTE> Dword(DWORD d) { return Bytes(&d, sizeof d); }
std::vector<BYTE> Qword(ULONGLONG q) { return Bytes(&q, sizeof q); }

// The name is only pointed to, so the string behind it has to outlive the case.
struct ValueCase {
  const wchar_t* name;
  DWORD type;
  std::vector<BYTE> data;
};

// Besides ordinary values this holds data that does not fit its type: text without a terminator or
// of an odd size, a two-byte REG_DWORD, a type number of its own. They have to come back byte for
// byte, not repaired. Sizes are spelled out where a zero lies inside: the list "one", "two" takes
// 3 + 1 + 3 + 1 characters and one more zero, 9 in all.
std::vector<ValueCase> AllKindsOfValues() {
  return {
      {L"", REG_SZ, Text(L"the default value")},
      {L"Plain", REG_SZ, Text(L"hello")},
      {L"Escapes", REG_SZ, Text(L"quote \" backslash \\ newline \n tab \t cr \r bell \a end")},
      {L"Unicode", REG_SZ, Text(L"Z\u00fcrich \u20ac \U0001F600")},
      {L"Embedded zero", REG_SZ, Bytes(L"a\0b", 4 * sizeof(wchar_t))},
      {L"Empty", REG_SZ, Text(L"")},
      {L"No terminator", REG_SZ, Bytes(L"abc", 3 * sizeof(wchar_t))},
      {L"Odd size", REG_SZ, Bytes("xyz", 3)},
      {L"Expand", REG_EXPAND_SZ, Text(L"%HOME%\\x")},
      {L"List", REG_MULTI_SZ, Bytes(L"one\0two\0\0", 9 * sizeof(wchar_t))},
      {L"Empty list", REG_MULTI_SZ, Bytes(L"\0", sizeof(wchar_t))},
      {L"Count", REG_DWORD, Dword(0xDEADBEEF)},
      {L"Big", REG_QWORD, Qword(0x0123456789ABCDEFull)},
      {L"Blob", REG_BINARY, {0x00, 0x01, 0xFF, 0x7F}},
      {L"Empty blob", REG_BINARY, {}},
      {L"Short dword", REG_DWORD, {0x01, 0x02}},
      {L"Own type", 42, {0x10, 0x20}},
      {L"name with \"quotes\" and = sign", REG_SZ, Text(L"v")},
  };
}

// The names of a key's subkeys in enumeration order (none when the key cannot be opened).
std::vector<std::wstring> SubkeyNames(HKEY root, const wchar_t* path) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  wchar_t name[64];
  for (DWORD i = 0;; ++i) {
    // Set anew in each round, because the call replaces the buffer size with the length of the
    // name it found.
    DWORD n = 64;
    // Any failure ends the list, so a name of 64 characters or more would cut it short; the names
    // used here are far shorter.
    if (RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name);
  }
  RegCloseKey(key);
  return names;
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(win32::SetRegistryFile(L"")); }
  void TearDown() override { win32::SetRegistryFile(L""); }

  // Creates the missing keys along the path as well. The caller owns the handle and closes it; a
  // failure is reported but the test goes on, with the handle still null unless the call set it.
  static HKEY Create(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    return key;
  }
  static void Set(HKEY key, const ValueCase& v) {
    EXPECT_EQ(RegSetValueExW(key, v.name, 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())), ERROR_SUCCESS)
        << v.name;
  }
  // Asks for the size first and then for the data, as a caller of this interface does. The vector
  // comparison covers the length too. For an empty value data() may be null, which turns the
  // second call into another size query, with the same outcome. A failed ASSERT leaves only this
  // helper, not the test that called it.
  static void ExpectValue(HKEY key, const ValueCase& v) {
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << v.name;
    std::vector<BYTE> data(size);
    ASSERT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, data.data(), &size), ERROR_SUCCESS) << v.name;
    EXPECT_EQ(type, v.type) << v.name;
    EXPECT_EQ(data, v.data) << v.name;
  }
};

// A registry file that is a pipe or a device (/dev/null to discard changes) is written in place:
// replacing it by renaming a new file over it would turn it into a plain file.
TEST_F(Registry, AFileThatIsAPipeIsWrittenInPlaceNotReplaced) {
  w32test::TempFolder folder;
  const std::wstring file = folder.File(L"registry.pipe");
  // Narrowed character by character, which holds for an ASCII path only.
  const std::string native(file.begin(), file.end());
  ASSERT_EQ(mkfifo(native.c_str(), 0600), 0);
  std::string written;
  // Opening a pipe blocks until the other end is opened too, so the attach and the write in the
  // main thread need a partner that runs at the same time.
  std::thread other([&] {
    close(open(native.c_str(), O_WRONLY));  // the attach reads an empty registry
    // A writer that closes the pipe ends the read loop below, so the pipe is opened again until
    // the key has arrived, however many separate writes that takes.
    while (written.find("PipeKey") == std::string::npos) {
      const int in = open(native.c_str(), O_RDONLY);
      if (in < 0) return;
      char buffer[4096];
      for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<size_t>(n));
      close(in);
    }
  });
  ASSERT_TRUE(win32::SetRegistryFile(file));
  HKEY key = Create(HKEY_CURRENT_USER, L"Software\\PipeKey");
  RegCloseKey(key);
  // Only after the join may the main thread read written, which the other thread fills without a
  // lock.
  other.join();
  EXPECT_NE(written.find("PipeKey"), std::string::npos);
  struct stat after {};
  ASSERT_EQ(stat(native.c_str(), &after), 0);
  // Had the file been replaced by a rename, the path would now name a regular file.
  EXPECT_TRUE(S_ISFIFO(after.st_mode));
}

TEST_F(Registry, ValuesOfEveryKindRoundTripThroughTheFile) {
  w32test::TempFolder folder;
  std::wstring file = folder.File(L"sub/registry.txt");
  ASSERT_TRUE(win32::SetRegistryFile(file));
  EXPECT_EQ(win32::GetRegistryFile(), file);
  EXPECT_TRUE(std::filesystem::exists(file));  // created when missing

  HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Ambrel\\Options");
  for (const auto& v : AllKindsOfValues()) Set(key, v);
  // A key without values or subkeys has nothing but its own line to survive by.
  HKEY empty = Create(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Empty Key");
  RegCloseKey(empty);
  // The doubled backslash separates two keys, and the \t in the second is a tab. Percent sign,
  // closing bracket and tab would collide with the file's [key] lines if they were written as they
  // are.
  HKEY odd = Create(HKEY_CLASSES_ROOT, L"odd%name]with brackets\\tab\there");
  RegCloseKey(odd);
  RegCloseKey(key);

  // Memory only: the values are gone; back to the file: they are read again.
  ASSERT_TRUE(win32::SetRegistryFile(L""));
  // Proves that memory was really emptied, so that the values compared below can come from nowhere
  // but the file.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Ambrel", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(win32::SetRegistryFile(file));
  // Opened in another case than it was created in; the text check further down shows that the file
  // keeps the first spelling.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\ambrel\\options", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const auto& v : AllKindsOfValues()) ExpectValue(key, v);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Empty Key", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"odd%name]with brackets\\tab\there", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  // The file is readable text.
  std::ifstream in{std::filesystem::path(file)};
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[HKEY_CURRENT_USER\\Software\\Ambrel\\Options]"), std::string::npos);
  EXPECT_NE(text.str().find("\"Plain\"=sz:\"hello\""), std::string::npos);
  // A dword is written as eight lower-case hex digits, whatever its value; the malformed-file test
  // shows that fewer are refused.
  EXPECT_NE(text.str().find("\"Count\"=dword:deadbeef"), std::string::npos);
  EXPECT_NE(text.str().find("@=sz:\"the default value\""), std::string::npos);
}

TEST_F(Registry, QuerySizesFollowThePlatformsRules) {
  HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Sizes");
  Set(key, {L"Text", REG_SZ, Text(L"hello")});
  const DWORD needed = 6 * sizeof(wchar_t);

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, L"text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);  // null data: the size
  EXPECT_EQ(size, needed);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

  BYTE small[8] = {};
  // Eight bytes are too few for six wide characters. The call fails but still puts the needed size
  // into the variable, so a caller can allocate and try again.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, needed);

  std::vector<BYTE> exact(needed);
  size = needed;
  EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, exact.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(exact.data())), L"hello");

  // A buffer without a size is refused, as the call could not know how much it may write.
  EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, exact.data(), nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key, L"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Registry, EnumerationOrderAndNameBuffers) {
  HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Enum");
  // Created out of order on purpose: subkeys come back sorted with case ignored, so Alpha precedes
  // beta, while values further down come back in the order they were first set.
  for (const wchar_t* name : {L"beta", L"Alpha", L"gamma"}) RegCloseKey(Create(key, name));
  Set(key, {L"Second", REG_DWORD, Dword(2)});
  Set(key, {L"First", REG_SZ, Text(L"1")});
  Set(key, {L"second", REG_DWORD, Dword(22)});  // same value, case ignored: keeps its place

  std::vector<std::wstring> keys;
  wchar_t name[64];
  for (DWORD i = 0;; ++i) {
    DWORD n = 64;
    LSTATUS status = RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    // Only this status means a proper end; the assertion below stops the test on any other
    // failure.
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    // On return the count leaves out the terminating zero, although the size passed in includes
    // it.
    EXPECT_EQ(n, std::wcslen(name));
    keys.emplace_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));

  DWORD n = 5;  // "Alpha" needs 6 with its zero
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  struct Expected {
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // The last write used the spelling "second" and the data 22: the data is replaced, but the place
  // and the first spelling stay.
  const Expected values[] = {{L"Second", REG_DWORD, Dword(22)}, {L"First", REG_SZ, Text(L"1")}};
  for (DWORD i = 0; i < 2; ++i) {
    DWORD nameSize = 64, type = 0, size = 0;
    ASSERT_EQ(RegEnumValueW(key, i, name, &nameSize, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name), values[i].name);
    EXPECT_EQ(type, values[i].type);
    std::vector<BYTE> data(size);
    // The size query above left the name's length here, 6 for "Second", which would be one too few
    // for the name with its zero.
    nameSize = 64;
    ASSERT_EQ(RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(data, values[i].data);
  }
  // The name fits but the data does not: one byte is offered for a dword, and the call answers
  // with the 4 it needs.
  DWORD nameSize = 64, size = 1;
  BYTE tiny[1];
  EXPECT_EQ(RegEnumValueW(key, 0, name, &nameSize, nullptr, nullptr, tiny, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  nameSize = 64;
  // Two values exist, at index 0 and 1, so index 2 is the first past the end.
  EXPECT_EQ(RegEnumValueW(key, 2, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(Registry, DeletingKeysTreesAndValues) {
  HKEY parent = Create(HKEY_CURRENT_USER, L"Software\\Del");
  // Creates Child as well, but the handle is that of Grandchild, whose deletion is tried while it
  // is open.
  HKEY child = Create(parent, L"Child\\Grandchild");
  Set(parent, {L"Value", REG_DWORD, Dword(1)});

  EXPECT_EQ(RegDeleteKeyW(parent, L"Child"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyW(parent, L"Child\\Grandchild"), ERROR_SUCCESS);
  // The key was deleted under an open handle. The handle stays known, so the code is that of a
  // deleted key and not of a bad handle, and it is still closed afterwards.
  EXPECT_EQ(RegSetValueExW(child, L"x", 0, REG_DWORD, Dword(1).data(), 4), ERROR_KEY_DELETED);
  RegCloseKey(child);

  // Unlike RegDeleteKeyW, which refuses a key with subkeys, the tree deletion takes A together
  // with B and C.
  RegCloseKey(Create(parent, L"A\\B\\C"));
  EXPECT_EQ(RegDeleteTreeW(parent, L"A"), ERROR_SUCCESS);
  HKEY probe;
  EXPECT_EQ(RegOpenKeyExW(parent, L"A", 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegDeleteValueW(parent, L"value"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(parent, L"value"), ERROR_FILE_NOT_FOUND);

  // With no subkey, the tree's content goes and the key stays.
  RegCloseKey(Create(parent, L"X"));
  Set(parent, {L"Kept?", REG_DWORD, Dword(1)});
  // At this point Child, X and one value are left under the key, and both enumerations below have
  // to find nothing.
  EXPECT_EQ(RegDeleteTreeW(parent, nullptr), ERROR_SUCCESS);
  DWORD n = 64;
  wchar_t name[64];
  EXPECT_EQ(RegEnumKeyExW(parent, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  n = 64;
  EXPECT_EQ(RegEnumValueW(parent, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Del", 0, KEY_READ, &probe), ERROR_SUCCESS);
  RegCloseKey(probe);
  RegCloseKey(parent);
}

TEST_F(Registry, BadInputGivesTheDocumentedCodes) {
  HKEY readOnly = nullptr, writeOnly = nullptr, result = nullptr;
  RegCloseKey(Create(HKEY_CURRENT_USER, L"Software\\Bad"));
  // Two handles to one key with different rights, so the access cases fail because of the handle
  // and not because of the key.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Bad", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Bad", 0, KEY_WRITE, &writeOnly), ERROR_SUCCESS);
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x4B00FFFF));
  DWORD size = 0;
  const BYTE one[4] = {1, 0, 0, 0};

  struct Case {
    const char* label;
    LSTATUS actual;
    LSTATUS expected;
  };
  // The calls run while the array is filled, from top to bottom, and the loop below only compares
  // their results. The order therefore matters: readOnly is closed near the end, once and then
  // again, so a case that needs it open has to stand above those two.
  const Case cases[] = {
      {"open missing key", RegOpenKeyExW(HKEY_CURRENT_USER, L"No\\Such\\Key", 0, KEY_READ, &result), ERROR_FILE_NOT_FOUND},
      {"open with null result", RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER},
      {"open under a bad handle", RegOpenKeyExW(bogus, L"x", 0, KEY_READ, &result), ERROR_INVALID_HANDLE},
      {"leading backslash", RegOpenKeyExW(HKEY_CURRENT_USER, L"\\Software", 0, KEY_READ, &result), ERROR_BAD_PATHNAME},
      {"doubled backslash", RegCreateKeyExW(HKEY_CURRENT_USER, L"a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &result, nullptr), ERROR_BAD_PATHNAME},
      {"query without read access", RegQueryValueExW(writeOnly, L"x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED},
      {"set without write access", RegSetValueExW(readOnly, L"x", 0, REG_DWORD, one, 4), ERROR_ACCESS_DENIED},
      {"create below a read-only key", RegCreateKeyExW(readOnly, L"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &result, nullptr), ERROR_ACCESS_DENIED},
      {"set with null data and a size", RegSetValueExW(writeOnly, L"x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER},
      {"query a bad handle", RegQueryValueExW(bogus, L"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE},
      {"delete missing value", RegDeleteValueW(writeOnly, L"missing"), ERROR_FILE_NOT_FOUND},
      {"delete missing key", RegDeleteKeyW(HKEY_CURRENT_USER, L"No\\Such"), ERROR_FILE_NOT_FOUND},
      {"delete with null subkey", RegDeleteKeyW(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER},
      {"delete a root", RegDeleteKeyW(HKEY_CURRENT_USER, L""), ERROR_ACCESS_DENIED},
      {"enumerate with null name", RegEnumKeyExW(readOnly, 0, nullptr, &size, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER},
      {"close a predefined key", RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS},
      {"close once", RegCloseKey(readOnly), ERROR_SUCCESS},
      {"close twice", RegCloseKey(readOnly), ERROR_INVALID_HANDLE},
      {"close a bad handle", RegCloseKey(bogus), ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.label;
  // The failing calls share this variable, and none may leave a handle in it.
  EXPECT_EQ(result, nullptr);
  RegCloseKey(writeOnly);
}

TEST_F(Registry, MalformedFileIsRefusedAndTheRegistryStaysInMemory) {
  w32test::TempFolder folder;
  // A fault deep in a large file is found at open as well.
  std::string large;
  for (int i = 0; i < 2000; ++i)
    large += "[HKEY_CLASSES_ROOT\\CLSID\\{5CE7A001-7E31-4B0A-9C42-" + std::to_string(100000 + i) +
             "}\\InprocServer32]\n@=sz:\"/some/where/Ambrel32.xll\"\n\"ThreadingModel\"=sz:\"Apartment\"\n\n";
  struct Case {
    std::string text;
    int line;  // the line the refusal names
  };
  // The faults cover escapes that are not two hex digits, numbers with too few or wrong digits,
  // quotes left open or followed by more text, a missing equals sign, empty path components, an
  // unknown root and a list that ends in a comma.
  const Case cases[] = {
      {large + "[HKEY_CLASSES_ROOT\\Late]\n\"text\"=sz:\"a long text, then an escape that is none: \\q\"\n", 8002},
      {large + "[HKEY_CLASSES_ROOT\\Late\\]\n", 8001},
      {"\"value before any key\"=dword:00000001\n", 1},
      {"[HKEY_NOWHERE\\Software]\n", 1},
      {"[HKEY_CURRENT_USER\\\\Software]\n", 1},
      {"[HKEY_CURRENT_USER\\Software\\Bad%4G]\n", 1},
      {"[HKEY_CURRENT_USER\\Software\\Bad%]\n", 1},
      {"[HKEY_CURRENT_USER\\Software]\n\"x\"=dword:1\n", 2},
      {"[HKEY_CURRENT_USER\\Software]\n\"x\"=dword:0000001g\n", 2},
      {"[HKEY_CURRENT_USER\\Software]\n\"x\"=qword:00000001\n", 2},
      {"[HKEY_CURRENT_USER\\Software]\n\"unterminated=sz:\"x\"\n", 2},
      {"[HKEY_CURRENT_USER\\Software]\n\"x\"=sz:\"text that runs past eight bytes and never ends\n", 2},
      {"[HKEY_CURRENT_USER\\Software]\n\"x\"=sz:\"text that ends\" and goes on\n", 2},
      {"[HKEY_CURRENT_USER\\Software]\n@=sz:\"a\"b\"\n", 2},
      {"[HKEY_CURRENT_USER\\Software]\n\"n\"=sz:\"\n", 2},
      {"[HKEY_CURRENT_USER\\Software]\n\"n\"sz:\"x\"\n", 2},
      {"[HKEY_CURRENT_USER\\Software]\n\"x\"=hex:0g\n", 2},
      // Faults after good keys: nothing of the file is taken.
      {"[HKEY_CURRENT_USER\\Software\\Good]\n\"x\"=dword:00000001\n[HKEY_CURRENT_USER\\Software\\Bad%4]\n", 3},
      {"[HKEY_CURRENT_USER\\Software\\Good]\n\"x\"=dword:00000001\n[HKEY_CURRENT_USER\\Software\\\\Empty]\n", 3},
      {"[HKEY_CURRENT_USER\\Software\\Good]\n\"x\"=dword:00000001\n[HKEY_CURRENT_USER\\Later]\n\"y\"=multi:\"a\",\n", 4},
  };
  int i = 0;
  for (const auto& [text, line] : cases) {
    // Keeps failure messages short: the large texts run to 8000 lines, and their fault is at the
    // end.
    const std::string shown = text.substr(text.size() > 200 ? text.size() - 200 : 0);  // its end
    std::wstring file = folder.File(L"bad" + std::to_wstring(i++) + L".txt");
    std::ofstream(std::filesystem::path(file)) << text;
    // Captured around the one call, because the line number of the fault is reported on the error
    // stream and not returned.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(win32::SetRegistryFile(file)) << shown;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(line " + std::to_string(line) + ": "), std::string::npos) << shown;
    EXPECT_EQ(win32::GetRegistryFile(), L"") << shown;
    HKEY good = nullptr;
    // In the last cases this key stands complete before the fault. Finding it would mean that a
    // refused file was taken over in part.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Good", 0, KEY_READ, &good), ERROR_FILE_NOT_FOUND) << shown;
    // The faulty file is left alone.
    std::ifstream in{std::filesystem::path(file)};
    std::stringstream back;
    back << in.rdbuf();
    // Compared as a bool so that a mismatch prints the shortened text and not the two whole files.
    EXPECT_TRUE(back.str() == text) << shown;
  }
}

// Keys read from a file are built as they are reached; what was never reached is written back as
// the file had it, a tree deleted before it was reached is gone, and a key named twice (in two
// spellings) has the values of both places, the later replacing the earlier.
TEST_F(Registry, KeysNeverReachedAreWrittenBackAsTheFileHadThem) {
  w32test::TempFolder folder;
  const std::wstring file = folder.File(L"lazy.txt");
  // The layout differs from what the registry writes: keys out of order, parents without lines of
  // their own, a comment, and the root's own value at the end. %54 is the escape for T, so %54wice
  // names the key Twice a second time.
  std::ofstream(std::filesystem::path(file)) << "[HKEY_CURRENT_USER\\Software\\Untouched\\Deep\\Deeper]\n"
                                                "\"s\"=sz:\"kept \\\"as\\\" written\"\n"
                                                "  ; a comment among the values\n"
                                                "\"m\"=multi:\"one\",\"two\"\n"
                                                "[HKEY_CURRENT_USER\\Software\\Gone\\Below]\n\"x\"=dword:00000001\n"
                                                "[HKEY_CURRENT_USER\\Software\\Twice]\n\"v\"=dword:00000001\n\"w\"=sz:\"first\"\n"
                                                "[HKEY_CURRENT_USER\\Software\\%54wice]\n\"v\"=dword:00000002\n"
                                                "[HKEY_CURRENT_USER]\n\"root value\"=dword:00000009\n";
  ASSERT_TRUE(win32::SetRegistryFile(file));
  HKEY twice = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TWICE", 0, KEY_READ, &twice), ERROR_SUCCESS);
  // v stands in both places and the later 2 wins; w stands only in the first and has to survive
  // the merge.
  ExpectValue(twice, {L"v", REG_DWORD, Dword(2)});
  ExpectValue(twice, {L"w", REG_SZ, Text(L"first")});
  RegCloseKey(twice);
  // Deleted before anything opened it, so the deletion must also hold for what has only been seen
  // in the file.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Gone"), ERROR_SUCCESS);
  // The changes from here on cause the file to be written back, with most of its keys still
  // unopened.
  HKEY added = Create(HKEY_CURRENT_USER, L"Software\\New");
  Set(added, {L"n", REG_DWORD, Dword(3)});
  RegCloseKey(added);

  std::ifstream in{std::filesystem::path(file)};
  std::stringstream back;
  back << in.rdbuf();
  // The file is written in its regular form: the root first, subkeys sorted, a line for every
  // parent on the way, and Twice once under its first spelling. The comment line among the values
  // is not kept, while the escaped quotes and the list read as before.
  EXPECT_EQ(back.str(),
            "; Ambrel registry: one [key] line per key, then its values (see platform/win32/README.md).\n"
            "\n[HKEY_CURRENT_USER]\n\"root value\"=dword:00000009\n"
            "\n[HKEY_CURRENT_USER\\Software]\n"
            "\n[HKEY_CURRENT_USER\\Software\\New]\n\"n\"=dword:00000003\n"
            "\n[HKEY_CURRENT_USER\\Software\\Twice]\n\"v\"=dword:00000002\n\"w\"=sz:\"first\"\n"
            "\n[HKEY_CURRENT_USER\\Software\\Untouched]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Untouched\\Deep]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Untouched\\Deep\\Deeper]\n\"s\"=sz:\"kept \\\"as\\\" written\"\n"
            "\"m\"=multi:\"one\",\"two\"\n");
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Gone\\Below", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

// Key lines in any order and spelling reach the key their whole path names, whatever they share
// with the line before: a longer name with the same leading text, another case, an escaped
// component, another root, a path met again later.
TEST_F(Registry, KeyLinesReachTheKeysTheirWholePathsName) {
  w32test::TempFolder folder;
  const std::wstring file = folder.File(L"keys.txt");
  // Neighbouring lines share leading text but not always a key: Ab\Cd and Abc part in the middle
  // of a name, AB\cD\Ef goes on below the first key in another case, and %25 is an escaped percent
  // sign, which makes that key A%b. The last line returns to the first key and adds a second
  // value.
  std::ofstream(std::filesystem::path(file)) << "[HKEY_CURRENT_USER\\Software\\Ab\\Cd]\n\"v\"=dword:00000001\n"
                                                "[HKEY_CURRENT_USER\\Software\\Abc]\n\"v\"=dword:00000002\n"
                                                "[HKEY_CURRENT_USER\\Software\\AB\\cD\\Ef]\n\"v\"=dword:00000003\n"
                                                "[HKEY_CURRENT_USER\\Software\\Ab]\n\"v\"=dword:00000004\n"
                                                "[HKEY_CURRENT_USER\\Software\\A%25b]\n\"v\"=dword:00000005\n"
                                                "[HKEY_LOCAL_MACHINE\\Software\\Ab\\Cd]\n\"v\"=dword:00000006\n"
                                                "[HKEY_CURRENT_USER\\Software\\Ab\\Cd]\n\"w\"=dword:00000007\n";
  ASSERT_TRUE(win32::SetRegistryFile(file));
  const auto subkeys = &SubkeyNames;
  // Returns 0 when the key or the value is missing, so the values in the file start at 1.
  auto value = [](HKEY root, const wchar_t* path, const wchar_t* name) -> DWORD {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD data = 0, size = sizeof data;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? data : 0;
  };
  // Sorted by character, which puts the percent sign before the letter b, and Ab before the longer
  // Abc.
  EXPECT_EQ(subkeys(HKEY_CURRENT_USER, L"Software"), (std::vector<std::wstring>{L"A%b", L"Ab", L"Abc"}));
  EXPECT_EQ(subkeys(HKEY_CURRENT_USER, L"Software\\Ab"), (std::vector<std::wstring>{L"Cd"}));
  EXPECT_EQ(subkeys(HKEY_CURRENT_USER, L"Software\\Ab\\Cd"), (std::vector<std::wstring>{L"Ef"}));
  EXPECT_TRUE(subkeys(HKEY_CURRENT_USER, L"Software\\Abc").empty());
  EXPECT_EQ(value(HKEY_CURRENT_USER, L"Software\\Ab\\Cd", L"v"), 1u);
  EXPECT_EQ(value(HKEY_CURRENT_USER, L"Software\\Abc", L"v"), 2u);
  EXPECT_EQ(value(HKEY_CURRENT_USER, L"Software\\Ab\\Cd\\Ef", L"v"), 3u);
  EXPECT_EQ(value(HKEY_CURRENT_USER, L"Software\\Ab", L"v"), 4u);
  EXPECT_EQ(value(HKEY_CURRENT_USER, L"Software\\A%b", L"v"), 5u);
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, L"Software\\Ab\\Cd", L"v"), 6u);
  EXPECT_EQ(value(HKEY_CURRENT_USER, L"Software\\Ab\\Cd", L"w"), 7u);
  // The second value belongs to the current user's key alone; the key of the same path under the
  // other root must not pick it up.
  EXPECT_EQ(value(HKEY_LOCAL_MACHINE, L"Software\\Ab\\Cd", L"w"), 0u);
  EXPECT_TRUE(subkeys(HKEY_LOCAL_MACHINE, L"Software\\Ab\\Cd").empty());
}

// Keys listed one after another under a first component spelled alike, spelled in another case,
// beginning alike but longer, or with another root's key between them: each is found whole.
TEST_F(Registry, NeighbouringKeysUnderNamesThatBeginAlikeAreEachFoundWhole) {
  w32test::TempFolder folder;
  const std::wstring file = folder.File(L"neighbours.txt");
  // Each key has a number of its own, so a look-up that lands on a neighbour shows at once which
  // one it reached. The dwords are hexadecimal: 0000000a is the 10 expected for S2\Ab.
  std::ofstream(std::filesystem::path(file)) << "[HKEY_CURRENT_USER\\S\\Ab]\n\"v\"=dword:00000001\n"
                                                "[HKEY_CURRENT_USER\\S\\Ab\\X]\n\"v\"=dword:00000002\n"
                                                "[HKEY_CURRENT_USER\\S\\AB\\Y]\n\"v\"=dword:00000003\n"
                                                "[HKEY_CURRENT_USER\\S\\Abx]\n\"v\"=dword:00000004\n"
                                                "[HKEY_CURRENT_USER\\S\\Ab x]\n\"v\"=dword:00000005\n"
                                                "[HKEY_LOCAL_MACHINE\\S\\Ab\\Z]\n\"v\"=dword:00000006\n"
                                                "[HKEY_CURRENT_USER\\S\\Ab\\Z]\n\"v\"=dword:00000007\n"
                                                "[HKEY_CURRENT_USER\\S\\A]\n\"v\"=dword:00000008\n"
                                                "[HKEY_CURRENT_USER\\S\\Ab\\X\\Deep]\n\"v\"=dword:00000009\n"
                                                "[HKEY_CURRENT_USER\\S2\\Ab]\n\"v\"=dword:0000000a\n";
  ASSERT_TRUE(win32::SetRegistryFile(file));
  // Tells two failures apart: 0xFFFFFFFF when the key cannot be opened, 0xFFFFFFFE when it is
  // there but has no such value.
  const auto value = [](HKEY root, const wchar_t* path) -> DWORD {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xFFFFFFFF;
    DWORD data = 0, size = sizeof data;
    const LSTATUS status = RegQueryValueExW(key, L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? data : 0xFFFFFFFE;
  };
  struct Case {
    HKEY root;
    const wchar_t* path;
    DWORD v;
  };
  // The last two paths exist only in part: Y has no Deep, although its sibling X does, and A has
  // no X, although Ab does. A search that mixed up the neighbours would find them.
  const Case cases[] = {
      {HKEY_CURRENT_USER, L"s\\ab\\y", 3},
      {HKEY_CURRENT_USER, L"S\\Ab\\X", 2},
      {HKEY_CURRENT_USER, L"S\\AB\\Z", 7},
      {HKEY_CURRENT_USER, L"S\\Ab", 1},
      {HKEY_CURRENT_USER, L"S\\ABX", 4},
      {HKEY_CURRENT_USER, L"S\\Ab X", 5},
      {HKEY_CURRENT_USER, L"S\\a", 8},
      {HKEY_CURRENT_USER, L"S\\Ab\\x\\DEEP", 9},
      {HKEY_CURRENT_USER, L"S2\\Ab", 10},
      {HKEY_LOCAL_MACHINE, L"S\\Ab\\Z", 6},
      {HKEY_CURRENT_USER, L"S\\Ab\\Y\\Deep", 0xFFFFFFFF},
      {HKEY_CURRENT_USER, L"S\\A\\X", 0xFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(value(c.root, c.path), c.v) << std::string(c.path, c.path + std::wcslen(c.path));
  // Each key once, spelled as the file first spells it.
  EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER, L"S"), (std::vector<std::wstring>{L"A", L"Ab", L"Ab x", L"Abx"}));
  // Y was listed below AB and Z after a key of the other root, yet both belong to this one key.
  EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER, L"S\\Ab"), (std::vector<std::wstring>{L"X", L"Y", L"Z"}));
  EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER, L"S\\Ab\\X"), (std::vector<std::wstring>{L"Deep"}));
}

// Blanks around a line and Windows line ends are not part of what it says.
TEST_F(Registry, LinesWithBlanksAroundThemAndWindowsLineEndsRead) {
  w32test::TempFolder folder;
  const std::wstring file = folder.File(L"blanks.txt");
  // Mixes both line ends, tabs and spaces before and after the content, and a line of blanks only.
  // The blanks inside the quotes of the second value are part of its text and have to stay.
  std::ofstream(std::filesystem::path(file)) << "; written on another system\r\n"
                                                "\t[HKEY_CURRENT_USER\\Software\\Blanks]  \r\n"
                                                "  \"a\"=sz:\"one\"\t\r\n"
                                                "\"b\"=sz:\" two \"\r\n"
                                                "   \r\n"
                                                "@=dword:00000003 \n";
  ASSERT_TRUE(win32::SetRegistryFile(file));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Blanks", 0, KEY_READ, &key), ERROR_SUCCESS);
  ExpectValue(key, {L"a", REG_SZ, Text(L"one")});
  ExpectValue(key, {L"b", REG_SZ, Text(L" two ")});
  ExpectValue(key, {L"", REG_DWORD, Dword(3)});
  RegCloseKey(key);
}

// A key looked up among many siblings the file lists is built alone; the siblings, read later by
// enumeration, deletion, creation, look-ups one by one or the write-back, are what the file says.
TEST_F(Registry, OneKeyFoundAmongManyUnreadSiblingsLeavesThemAsTheFileHasThem) {
  w32test::TempFolder folder;
  const std::wstring file = folder.File(L"many.txt");
  {
    // The stream lives in a block of its own, so it is closed and its text fully written before
    // the registry reads the file.
    std::ofstream out{std::filesystem::path(file)};
    // Large enough to be read as a registered add-in's file is.
    for (int i = 0; i < 400; ++i) out << "; a comment line that makes the file larger than a few pages of text\n";
    char line[128];
    for (int i = 0; i < 40; ++i) {
      // A key holds its index and its subkey 100 more, so K007 gives 7 and K007\Sub gives 107; a
      // mix-up of parent and child or of two siblings changes the number.
      std::snprintf(line, sizeof line, "[HKEY_CURRENT_USER\\Software\\Many\\K%03d]\n\"v\"=dword:%08x\n", i, i);
      out << line;
      std::snprintf(line, sizeof line, "[HKEY_CURRENT_USER\\Software\\Many\\K%03d\\Sub]\n\"v\"=dword:%08x\n", i, 100 + i);
      out << line;
    }
    // Three special siblings: one with an escaped percent sign, one with a letter outside ASCII
    // given as its two UTF-8 bytes, and a second place for K005 far from its first one.
    out << "[HKEY_CURRENT_USER\\Software\\Many\\K%25x]\n\"v\"=dword:000000c8\n"    // "K%x"
        << "[HKEY_CURRENT_USER\\Software\\Many\\K\xc3\xa4]\n\"v\"=dword:000000c9\n"  // "K" and a-umlaut
        << "[HKEY_CURRENT_USER\\Software\\Many\\k005]\n\"w\"=dword:000000ca\n";    // K005 again, later
  }
  ASSERT_TRUE(win32::SetRegistryFile(file));
  const auto value = [](const std::wstring& path, const wchar_t* name) -> DWORD {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xFFFFFFFF;
    DWORD data = 0, size = sizeof data;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? data : 0xFFFFFFFE;
  };
  // A few look-ups, each in another spelling than the file's.
  EXPECT_EQ(value(L"software\\MANY\\K005", L"v"), 5u);
  // Found only if the look-up goes on past the first match, since w stands in the later block
  // spelled k005.
  EXPECT_EQ(value(L"Software\\Many\\K005", L"w"), 0xcau);  // both places of the key
  // The capital form of the umlaut, so case has to be ignored beyond ASCII as well.
  EXPECT_EQ(value(L"Software\\Many\\k\u00c4", L"v"), 0xc9u);
  EXPECT_EQ(value(L"Software\\Many\\K%X", L"v"), 0xc8u);
  EXPECT_EQ(value(L"Software\\Many\\K0051", L"v"), 0xFFFFFFFFu);  // a longer name with the same start
  EXPECT_EQ(value(L"Software\\Many\\K00", L"v"), 0xFFFFFFFFu);
  // A deletion and a new key among siblings not built yet.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Many\\K010"), ERROR_SUCCESS);
  // K040 follows the last listed number, 39, and is given no values, which a later check relies
  // on.
  RegCloseKey(Create(HKEY_CURRENT_USER, L"Software\\Many\\K040"));

  // Pads to three digits, 5 to K005 and 40 to K040; right for 0 to 99 only.
  const auto named = [](int i) { return L"K" + std::wstring(i < 10 ? L"00" : L"0") + std::to_wstring(i); };
  // The expected order: the percent sign sorts before the digits and the umlaut after them. K010
  // is left out because it was deleted, and K005 appears once in spite of its two places.
  std::vector<std::wstring> expected{L"K%x"};
  for (int i = 0; i <= 40; ++i)
    if (i != 10) expected.push_back(named(i));
  expected.push_back(L"K\u00e4");
  const auto names = [] { return SubkeyNames(HKEY_CURRENT_USER, L"Software\\Many"); };
  EXPECT_EQ(names(), expected);
  for (int i = 0; i < 40; ++i) {
    const std::wstring key = L"Software\\Many\\" + named(i);
    // Index 10 expects the mark for a missing key; the others still have the numbers the file gave
    // them.
    EXPECT_EQ(value(key, L"v"), i == 10 ? 0xFFFFFFFFu : static_cast<DWORD>(i)) << i;
    EXPECT_EQ(value(key + L"\\Sub", L"v"), i == 10 ? 0xFFFFFFFFu : static_cast<DWORD>(100 + i)) << i;
  }

  // The file, read again, has what memory had, reached again one key at a time, more than a few
  // times (past which the key's children are built together).
  ASSERT_TRUE(win32::SetRegistryFile(file));
  // Runs from the last key to the first, against the order of the file, and goes straight to the
  // subkeys without opening their parents first.
  for (int i = 39; i >= 0; --i)
    EXPECT_EQ(value(L"Software\\Many\\" + named(i) + L"\\Sub", L"v"), i == 10 ? 0xFFFFFFFFu : static_cast<DWORD>(100 + i))
        << i;
  // The two places of K005 were merged when the file was written back, and the value from the
  // second has to be in there.
  EXPECT_EQ(value(L"Software\\Many\\K005", L"w"), 0xcau);
  EXPECT_EQ(value(L"Software\\Many\\K040", L"v"), 0xFFFFFFFEu);  // there, without values
  EXPECT_EQ(names(), expected);
}

// Quoted text keeps a quote or a backslash at any place, whatever its distance from the start.
TEST_F(Registry, QuotesAndBackslashesAtAnyPlaceOfATextReadBack) {
  w32test::TempFolder folder;
  const std::wstring file = folder.File(L"quoted.txt");
  ASSERT_TRUE(win32::SetRegistryFile(file));
  std::vector<std::wstring> names;
  // Each case keeps a pointer to the characters of a name. Growing the vector would move the
  // strings and leave those pointers dangling, so this number has to be at least the number of
  // rounds below.
  names.reserve(40);  // the cases point into it
  std::vector<ValueCase> values;
  // Moves the special character one place further in each round, in the name as well as in the
  // text. For 3 the name is n, three x and a quote, and the text is three a, a backslash and the
  // tail; even numbers put a quote there. The tail keeps ordinary characters behind it.
  for (int at = 0; at < 40; ++at) {
    names.push_back(L"n" + std::wstring(static_cast<size_t>(at), L'x') + L"\"");
    const std::wstring text = std::wstring(static_cast<size_t>(at), L'a') + (at % 2 ? L"\\" : L"\"") + L"bcdefghijklmnop";
    values.push_back({names.back().c_str(), REG_SZ, Text(text)});
  }
  HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Quoted");
  for (const auto& v : values) Set(key, v);
  RegCloseKey(key);
  // Going through memory drops the values, so the comparison below reads what the parser made of
  // the file.
  ASSERT_TRUE(win32::SetRegistryFile(L""));
  ASSERT_TRUE(win32::SetRegistryFile(file));
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Quoted", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const auto& v : values) ExpectValue(key, v);
  RegCloseKey(key);
}

TEST_F(Registry, ClearEmptiesMemoryAndFile) {
  w32test::TempFolder folder;
  std::wstring file = folder.File(L"r.txt");
  ASSERT_TRUE(win32::SetRegistryFile(file));
  RegCloseKey(Create(HKEY_CURRENT_USER, L"Software\\Gone"));
  win32::ClearRegistry();
  HKEY key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Gone", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // Attaching again reads the file, so the key would come back here if only memory had been
  // cleared.
  ASSERT_TRUE(win32::SetRegistryFile(file));
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Gone", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

}  // namespace

namespace {

// Opens the file anew on each call, so it shows what is on disk at that moment. A file that cannot
// be opened gives an empty text.
std::string FileText(const std::wstring& file) {
  std::ifstream in{std::filesystem::path(file)};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets `count` values under HKCU\Software\Writer<writer>, each a change of its own.
void WriteValues(int writer, int count) {
  // Results are not checked here: this also runs in forked children, whose failed expectations the
  // parent would not see. The tests look at the file afterwards instead.
  HKEY key = nullptr;
  const std::wstring path = L"Software\\Writer" + std::to_wstring(writer);
  RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  for (int i = 0; i < count; ++i) {
    const DWORD v = static_cast<DWORD>(i);
    RegSetValueExW(key, (L"V" + std::to_wstring(i)).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  }
  RegCloseKey(key);
}

}  // namespace

// Without a set a change is written when it is made; inside one, the file has to stay as it was
// until the commit, however many changes are collected. The snapshot and the comparison before the
// commit check exactly that.
TEST_F(Registry, AChangeSetIsWrittenOnceWhenItEnds) {
  w32test::TempFolder folder;
  const std::wstring file = folder.File(L"registry.txt");
  ASSERT_TRUE(win32::SetRegistryFile(file));
  // Taken after the attach, which has already created the file and given it its initial text.
  const std::string empty = FileText(file);
  {
    win32::RegistryChangeSet changes;
    WriteValues(1, 22);
    // Created and deleted within the same set, so no trace of it may reach the file.
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Gone");
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Gone"), ERROR_SUCCESS);
    EXPECT_EQ(FileText(file), empty);  // nothing written yet: a kill now leaves the file as it was
    ASSERT_TRUE(changes.Commit());
  }
  const std::string text = FileText(file);
  // The 22 values are numbered 0 to 21, and 21 is 15 in hexadecimal. Finding the last one shows
  // that the set was written to its end.
  EXPECT_NE(text.find("\"V21\"=dword:00000015"), std::string::npos) << text;
  EXPECT_EQ(text.find("Gone"), std::string::npos) << text;
  // Only the registry and its lock are left in the folder: no temporary file.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) names.push_back(e.path().filename());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"registry.txt", "registry.txt.lock"}));
}

// Processes writing one registry file at the same time merge their changes: every key of every
// writer is in the file, and the file stays readable throughout.
TEST_F(Registry, ConcurrentWritersMergeInsteadOfLosingEachOthersKeys) {
  w32test::TempFolder folder;
  const std::wstring file = folder.File(L"registry.txt");
  ASSERT_TRUE(win32::SetRegistryFile(file));
  constexpr int kWriters = 6, kValues = 15;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child attaches for itself, after the fork. From here on it has its own memory, and the
      // file is all it shares with the other writers.
      bool ok = win32::SetRegistryFile(file);
      WriteValues(w, kValues);
      // Leaves at once, so that the child runs neither the rest of the test nor the exit handlers
      // and buffered output inherited from the parent. The code reports only whether the attach
      // worked; the values are counted by the parent.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // All children are waited for before the file is read, as a writer still at work would make
    // the counts too low.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The parent's memory dates from before the children wrote, so it has to read the file again to
  // see their keys.
  ASSERT_TRUE(win32::SetRegistryFile(file));  // parseable
  for (int w = 0; w < kWriters; ++w) {
    HKEY key = nullptr;
    const std::wstring path = L"Software\\Writer" + std::to_wstring(w);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << w;
    DWORD count = 0;
    for (DWORD i = 0;; ++i) {
      wchar_t name[32];
      // Reset in each round, since the call stores the length of the name in it.
      DWORD size = 32;
      if (RegEnumValueW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      ++count;
    }
    // Six writers with 15 values each: a writer that replaced the file with its own view alone
    // would have removed keys or values of the others.
    EXPECT_EQ(count, static_cast<DWORD>(kValues)) << w;
    RegCloseKey(key);
  }
}

// An exclusive change set reads the file as it is when the set begins, so a value read and then
// extended (a list of modules) includes what another process wrote after this one attached.
TEST_F(Registry, AnExclusiveChangeSetStartsFromTheFileAsItIsNow) {
  w32test::TempFolder folder;
  const std::wstring file = folder.File(L"registry.txt");
  ASSERT_TRUE(win32::SetRegistryFile(file));
  // The child attaches and writes after the parent has read the file, which leaves the parent with
  // an older view.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bool ok = win32::SetRegistryFile(file);
    WriteValues(7, 1);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // Waiting here makes sure that the child's key is in the file before the parent looks, so the
  // failed look-up below is due to the old view and not to timing.
  waitpid(pid, &status, 0);
  HKEY key = nullptr;
  // A look-up alone does not read the file again; the parent still sees its state from the attach.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Writer7", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  {
    win32::RegistryChangeSet changes(true);
    // The same look-up as before now succeeds, with nothing but the start of the set in between.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Writer7", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Written on top of the state just read. The set ends with the block and without a call of
    // Commit, and the checks below still expect this key in the file.
    WriteValues(8, 1);
  }
  ASSERT_TRUE(win32::SetRegistryFile(file));
  // Both have to be there: the child's key, which a write from the older view would have dropped,
  // and the parent's own.
  for (const wchar_t* path : {L"Software\\Writer7", L"Software\\Writer8"}) {
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
  }
}
