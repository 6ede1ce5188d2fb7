// Checks the renderer against format_cases.tsv: TEXT(value, code) as an independent engine
// computes it, with hand-computed values where that engine differs (see make_format_cases.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sheet/numfmt.h"

namespace {

// Decodes sequences of one to three bytes, each giving one wchar_t: E2 82 AC becomes 0x2000 | 0x80
// | 0x2C = 0x20AC. A four-byte lead or a sequence cut off by the end of the text records a failure
// and returns what was decoded so far.
std::wstring FromUtf8(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Takes the low six bits of a following byte; the length checks in the branches must come
    // before it is called.
    auto next = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(text[i + k]) & 0x3F); };
    if (c < 0x80) {
      out += static_cast<wchar_t>(c), i += 1;
    } else if ((c >> 5) == 6 && i + 1 < text.size()) {
      out += static_cast<wchar_t>(((c & 0x1F) << 6) | next(1)), i += 2;
    } else if ((c >> 4) == 14 && i + 2 < text.size()) {
      out += static_cast<wchar_t>(((c & 0x0F) << 12) | (next(1) << 6) | next(2)), i += 3;
    } else {
      ADD_FAILURE() << "bad UTF-8 in the case file";
      return out;
    }
  }
  return out;
}

// LoadCases fills this by position, so the order of the fields matters.
struct Case {
  int line;
  std::string valueText;
  double value;
  std::wstring code;
  std::wstring expected;
};

std::vector<Case> LoadCases() {
  std::vector<Case> cases;
  std::ifstream in(SHEET_NUMFMT_CASES);
  // ASSERT_TRUE cannot be used in a function that returns a value. An unopened file gives an empty
  // list, which stops the test at its ASSERT_FALSE.
  EXPECT_TRUE(in.good()) << "cannot open " << SHEET_NUMFMT_CASES;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) {
      ADD_FAILURE() << "line " << number << " has no three columns";
      continue;
    }
    // For "1.5", "0.0", "1.5" the tabs are at 3 and 7, so the code has 7 - 3 - 1 = 3 characters.
    // Either text may be empty.
    Case c{number, line.substr(0, first), 0.0, FromUtf8(line.substr(first + 1, second - first - 1)),
           FromUtf8(line.substr(second + 1))};
    c.value = std::strtod(c.valueText.c_str(), nullptr);
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST(FormatCases, MatchTheReferenceTable) {
  const std::vector<Case> cases = LoadCases();
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + ": value " + c.valueText);
    const auto text = sheet::TryFormatNumber(c.value, c.code);
    // In the table #VALUE! means that TryFormatNumber must return no text.
    if (c.expected == L"#VALUE!") {
      EXPECT_FALSE(text.has_value()) << "code [" << std::string(c.code.begin(), c.code.end()) << "]";
      continue;
    }
    // Moving on to the next case keeps the empty optional from being dereferenced below.
    if (!text) {
      ADD_FAILURE() << "no text for code [" << std::string(c.code.begin(), c.code.end()) << "]";
      continue;
    }
    EXPECT_EQ(*text, c.expected) << "code [" << std::string(c.code.begin(), c.code.end()) << "]";
    // A cell shows what TEXT returns, except that a cell's empty format is General.
    if (!c.code.empty()) {
      EXPECT_EQ(sheet::FormatNumber(c.value, c.code), *text);
    }
  }
}

}  // namespace
