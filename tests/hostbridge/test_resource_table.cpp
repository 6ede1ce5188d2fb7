// The add-in's compiled resources read back through the platform's calls exactly as their source
// files give them: every string, every dialog template (each followed by a zero), every bitmap's
// header and size, and the function translation table found by its string name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "windows.h"

namespace {

// Source text files are parsed again here and compared with what the resource calls return from
// the loaded module. ReadSource and Lines supply the raw lines, Skipped drops blanks and comments,
// and Wide converts UTF-8 for comparison with the stored wide text. The fixture loads the module
// before each test and frees it afterwards, so pointers into resources are used only within a
// test. A source file that cannot be opened reads as empty text, which is why the string and
// dialog tests also check that something was read.
std::string ReadSource(const char* name) {
  std::ifstream in(std::string(AMBREL_RESOURCE_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A trailing carriage return is removed, so files with either kind of line ending give the same
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// UTF-8 to wide text, one wchar_t a code point (the files are valid UTF-8).
std::wstring Wide(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The mask keeps the payload bits of the lead byte, fewer as the sequence grows. For ü, bytes
    // C3 BC: extra is 1, C3 & 1F = 3, and 3 << 6 | 3C = FC.
    uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(static_cast<wchar_t>(code));
    i += 1 + extra;
  }
  return out;
}

bool Skipped(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos || line[first] == '#';
}

class ResourceTable : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(AMBREL_RESOURCE_MODULE);
    // A fatal failure here keeps the test body from running with a null module.
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }

  // The resource's bytes, or empty with `found` false.
  std::string Bytes(LPCWSTR name, LPCWSTR type, bool* found) const {
    HRSRC resource = FindResourceW(module_, name, type);
    *found = resource != nullptr;
    if (!resource) return {};
    // The bytes are copied out, and the copy ends at the resource's stated size.
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module_, resource)));
    return data ? std::string(data, SizeofResource(module_, resource)) : std::string();
  }
  HMODULE module_ = nullptr;
};

TEST_F(ResourceTable, EveryStringReadsBackAsItsLineInTheStringFile) {
  int strings = 0;
  for (const std::string& line : Lines(ReadSource("strings.txt"))) {
    if (Skipped(line)) continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const int id = std::stoi(line.substr(0, tab));
    std::wstring expected = Wide(line.substr(tab + 1));
    // Only \n and \t are turned into control characters; another backslash stays as it is. Each
    // replacement leaves one character at this position, and the increment steps over it.
    for (size_t at = 0; (at = expected.find(L'\\', at)) != std::wstring::npos; ++at) {
      if (at + 1 < expected.size() && (expected[at + 1] == L'n' || expected[at + 1] == L't'))
        expected.replace(at, 2, expected[at + 1] == L'n' ? L"\n" : L"\t");
    }
    SCOPED_TRACE(id);
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the text inside the resource
    // instead of copying it, so the pointer is valid only while the module is loaded.
    const int length = LoadStringW(module_, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    ASSERT_EQ(length, static_cast<int>(expected.size()));
    EXPECT_EQ(std::wstring(text, static_cast<size_t>(length)), expected);
    // The length does not count a terminator, so this separately requires a zero after the text.
    EXPECT_EQ(text[length], L'\0');
    ++strings;
  }
  EXPECT_GT(strings, 0) << "strings.txt was read";
}

TEST_F(ResourceTable, EveryDialogTemplateReadsBackAsItsLinesFollowedByAZero) {
  int id = -1;
  std::wstring expected;
  // Compares the template gathered so far; before the first header id is -1 and there is nothing
  // to compare. A fatal assertion leaves only this lambda, so later templates are still compared.
  auto check = [&] {
    if (id < 0) return;
    SCOPED_TRACE(id);
    bool found = false;
    const std::string bytes = Bytes(MAKEINTRESOURCEW(id), RT_DIALOG, &found);
    ASSERT_TRUE(found);
    ASSERT_EQ(bytes.size(), expected.size() * sizeof(wchar_t));
    const auto* text = reinterpret_cast<const wchar_t*>(bytes.data());
    EXPECT_EQ(std::wstring(text, expected.size()), expected);
    // Fetched again because the copy from Bytes stops at the stated size, and the zero lies just
    // behind it.
    HRSRC resource = FindResourceW(module_, MAKEINTRESOURCEW(id), RT_DIALOG);
    const auto* data = static_cast<const wchar_t*>(LockResource(LoadResource(module_, resource)));
    EXPECT_EQ(data[expected.size()], L'\0');
  };
  for (const std::string& line : Lines(ReadSource("dialogs.txt"))) {
    if (Skipped(line)) continue;
    const std::string trimmed = line.substr(line.find_first_not_of(" \t"));
    if (trimmed.rfind("template ", 0) == 0) {
      // The previous template must be compared before id and expected are overwritten.
      check();
      id = std::stoi(trimmed.substr(9));
      expected.clear();
      continue;
    }
    std::string body = trimmed;
    body.erase(body.find_last_not_of(" \t") + 1);
    expected += Wide(body) + L"\n";
  }
  // The last template has no header after it to trigger its comparison.
  check();
  EXPECT_GT(id, 0) << "dialogs.txt was read";
}

TEST_F(ResourceTable, EveryBitmapIsAPackedBitmapOfItsFilesSize) {
  for (const char* file : {"splash.txt", "pick_button.txt"}) {
    int id = 0, scale = 1, colours = 0, width = 0, height = 0;
    bool rows = false;
    for (const std::string& line : Lines(ReadSource(file))) {
      // Tested before Skipped, so a pixel row that starts with # still counts. The width is the
      // length of the last row that is not empty.
      if (rows) {
        if (!line.empty()) width = static_cast<int>(line.size()), ++height;
        continue;
      }
      if (Skipped(line)) continue;
      if (line.rfind("bitmap ", 0) == 0) id = std::stoi(line.substr(7));
      if (line.rfind("scale ", 0) == 0) scale = std::stoi(line.substr(6));
      if (line.rfind("colour ", 0) == 0) ++colours;
      if (line == "rows") rows = true;
    }
    SCOPED_TRACE(file);
    width *= scale;
    height *= scale;
    bool found = false;
    const std::string bytes = Bytes(MAKEINTRESOURCEW(id), RT_BITMAP, &found);
    ASSERT_TRUE(found);
    // Four bits a pixel, rounded up to whole 32-bit units: width 10 gives (40 + 31) / 32 = 2
    // units, 8 bytes.
    const size_t stride = static_cast<size_t>((width * 4 + 31) / 32 * 4);
    // A 40-byte header, four bytes for each colour, then the rows.
    EXPECT_EQ(bytes.size(), 40 + 4 * static_cast<size_t>(colours) + stride * static_cast<size_t>(height));
    int32_t header[3] = {};
    std::memcpy(header, bytes.data(), sizeof header);
    EXPECT_EQ(header[0], 40);
    EXPECT_EQ(header[1], width);
    EXPECT_EQ(header[2], height);
    HBITMAP bitmap = LoadBitmapW(module_, MAKEINTRESOURCEW(id));
    EXPECT_NE(bitmap, nullptr);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
  }
}

TEST_F(ResourceTable, TheTranslationTableIsFoundByItsNameBesideThePackedEntries) {
  bool found = false;
  const std::string bytes = Bytes(L"functrans", L"translation", &found);
  ASSERT_TRUE(found);
  ASSERT_GE(bytes.size(), sizeof(wchar_t));
  wchar_t first = 0;
  std::memcpy(&first, bytes.data(), sizeof first);
  // The table begins with a byte order mark.
  EXPECT_EQ(first, L'\xFEFF');
  // A string id asked for under another integer type is not there; an unknown string id is not either.
  SetLastError(0);
  // The two failures differ: dialogs exist but not with this id, while the module has no resource
  // of type RT_RCDATA.
  EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(1300), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(1300), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  // "#1300" is the textual form of the integer id 1300, so both spellings reach the same entry.
  EXPECT_NE(FindResourceW(module_, L"#1300", RT_STRING), nullptr);
}

}  // namespace
