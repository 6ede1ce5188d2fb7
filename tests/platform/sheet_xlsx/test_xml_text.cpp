// Cell names as the file writes them, against names worked out by hand at the edges of each
// count of letters and digits; element and attribute names as XML with namespaces allows them.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "xlsx/xml_text.h"
#include "xlsx/xml_util.h"

namespace {

TEST(XlsxCellNames, EveryColumnLetterCountAndRowDigitCountIsNamedAsTheSpreadsheetNamesIt) {
  const struct {
    int32_t row, col;
    const char* name;
  } cases[] = {
      {0, 0, "A1"},         {8, 25, "Z9"},        {9, 26, "AA10"},           {98, 51, "AZ99"},
      {99, 52, "BA100"},    {0, 701, "ZZ1"},      {0, 702, "AAA1"},          {65535, 255, "IV65536"},
      {1048575, 16383, "XFD1048576"},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::xlsx::CellName({c.row, c.col}), c.name) << c.row << "," << c.col;
}

// A name is a local name, or a prefix, one colon and a local name; each starts with a letter, '_'
// or a byte of a multi-byte character, and goes on with those, digits, '.' and '-'.
TEST(XlsxNames, QualifiedNamesAreThoseXmlWithNamespacesAllows) {
  const struct {
    const char* name;
    bool good;
  } cases[] = {
      {"c", true},          {"sheetData", true},   {"x14ac:dyDescent", true}, {"_x", true},
      {"a.b-c9", true},     {"xmlns", true},       {"xmlns:r", true},         {"r:xmlns", true},
      {"\xc3\xa4:\xc3\xa9", true},                 {"", false},            {":", false},
      {":a", false},        {"a:", false},         {"a:b:c", false},          {"xmlns:2", false},
      {"2a", false},        {"-a", false},         {".a", false},             {"a:-b", false},
      {"a b", false},       {"a\"", false},        {"xmlns:xmlns", false},    {"xmlns:xmlnsx", true},
      {"xmlnsx:xmlns", true},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::xlsx::IsQualifiedName(c.name), c.good) << c.name;
}

// Numbers are written in their shortest round-trip form; whole numbers take a way of their own,
// checked here against the general conversion around every length at which the exponent form
// becomes the shorter.
TEST(XlsxNumbers, WholeNumbersAreWrittenAsTheShortestFormWritesThem) {
  auto general = [](double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  };
  std::vector<double> values = {0.0, -0.0, 9007199254740991.0, -9007199254740991.0, 9007199254740992.0,
                                1e300, -1e22, 0.5, -2.5, 1e-7};
  for (int64_t n = -100000; n <= 100000; ++n) values.push_back(double(n));
  for (const int64_t head : {int64_t(1), int64_t(7), int64_t(12), int64_t(99), int64_t(101), int64_t(123), int64_t(4567),
                             int64_t(12345678), int64_t(123456789012)})
    for (int64_t scale = 1; double(head) * double(scale) < 9007199254740992.0; scale *= 10) {
      values.push_back(double(head * scale));
      values.push_back(-double(head * scale));
    }
  for (const double v : values) {
    std::string out = "x";
    sheet::xlsx::AppendDouble(out, v);
    EXPECT_EQ(out, "x" + general(v)) << general(v);
    EXPECT_EQ(sheet::xlsx::FormatDouble(v), general(v));
  }
  EXPECT_EQ(sheet::xlsx::FormatDouble(std::nan("")), "0");  // what the file cannot hold
}

}  // namespace
