// Complex-number text (read, and written as the spreadsheet writes it, checked against
// Gnumeric's COMPLEX in data/complex_text.csv), divisors and selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "interp/uncertainty/complex_text.h"
#include "interp/uncertainty/selection.h"
#include "reference_data.h"

using namespace interp;

namespace {

// The most significant digits of any mantissa in a text ("0.0099999999999999999998+2i" gives 20).
int MostSignificantDigits(const std::string& text) {
  int most = 0;
  for (size_t i = 0; i < text.size();) {
    if (!std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != '.') {
      ++i;
      continue;
    }
    const size_t end = text.find_first_not_of("0123456789.", i);
    const std::string run = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
    // In "1E+20" the run "20" follows a sign with the E two places back, and in "1E20" the E is
    // directly before it. Either way the run is an exponent and does not count.
    const bool exponent = i > 0 && (text[i - 1] == 'E' || (i > 1 && text[i - 2] == 'E'));
    if (!exponent) {
      std::string digits;
      for (char c : run)
        if (c != '.') digits += c;
      const size_t first = digits.find_first_not_of('0');
      // A run of zeros alone has no significant digit and leaves the result as it was, so the text
      // "0" gives 0.
      if (first != std::string::npos) {
        digits = digits.substr(first);
        // Trailing zeros are dropped only after a decimal point: "0.50" counts 1 digit, while
        // "100" counts 3.
        if (run.find('.') != std::string::npos) digits = digits.substr(0, digits.find_last_not_of('0') + 1);
        most = std::max(most, static_cast<int>(digits.size()));
      }
    }
    i = end == std::string::npos ? text.size() : end;
  }
  return most;
}

// Both helpers convert one character at a time without any encoding, which is enough for the ASCII
// digits, signs and suffixes used here.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

// Empty text reads as zero, a text without a suffix reports "i", and a bare sign or suffix stands
// for a coefficient of 1. A second part without a suffix is refused, as are "inf" and "nan", which
// strtod by itself would accept.
TEST(ParseComplexText, Forms) {
  struct Case {
    const wchar_t* text;
    bool ok;
    double re, im;
    const wchar_t* suffix;
  } cases[] = {
      {L"", true, 0, 0, L"i"},        {L"i", true, 0, 1, L"i"},         {L"-j", true, 0, -1, L"j"},
      {L"3", true, 3, 0, L"i"},       {L"4i", true, 0, 4, L"i"},        {L"3+4i", true, 3, 4, L"i"},
      {L"3-i", true, 3, -1, L"i"},    {L"3+i", true, 3, 1, L"i"},       {L"-2.5e-3-1.5j", true, -0.0025, -1.5, L"j"},
      {L"+i", true, 0, 1, L"i"},      {L"3+4", false, 0, 0, L""},       {L"ii", false, 0, 0, L""},
      {L"3+4ix", false, 0, 0, L""},   {L"4ij", false, 0, 0, L""},       {L"abc", false, 0, 0, L""},
      {L"inf", false, 0, 0, L""},     {L"1+nani", false, 0, 0, L""},
  };
  for (const Case& c : cases) {
    // Starting from 99 shows up a parser that returns true but leaves a part unwritten; starting
    // from 0 would hide that in rows such as "3".
    double re = 99, im = 99;
    std::wstring suffix;
    ASSERT_EQ(ParseComplexText(c.text, &re, &im, &suffix), c.ok) << Narrow(c.text);
    // For refused text the test makes no demand on the three outputs.
    if (!c.ok) continue;
    EXPECT_EQ(re, c.re) << Narrow(c.text);
    EXPECT_EQ(im, c.im) << Narrow(c.text);
    EXPECT_EQ(suffix, c.suffix) << Narrow(c.text);
  }
}

// The rows fix these rules: a zero part is left out unless both are zero, a coefficient of 1
// shrinks to its sign, a number has at most 15 significant digits (1/3 gives fifteen 3s), and a
// negative zero real part leaves no trace in "2j".
TEST(FormatComplexText, WritesTheSpreadsheetsNumberText) {
  struct Case {
    double re, im;
    const wchar_t* suffix;
    const wchar_t* text;
  } cases[] = {
      {3, 4, L"i", L"3+4i"},   {3, 0, L"i", L"3"},     {0, 0, L"i", L"0"},      {0, 1, L"i", L"i"},
      {0, -1, L"i", L"-i"},    {3, -1, L"i", L"3-i"},  {0.01, 0, L"i", L"0.01"}, {0.05, 0.05, L"j", L"0.05+0.05j"},
      {1e20, 0, L"i", L"1E+20"}, {1.2246467991473532e-16, 0, L"i", L"1.22464679914735E-16"},
      {1.0 / 3, -2.5, L"i", L"0.333333333333333-2.5i"}, {-0.0, 2, L"j", L"2j"},
  };
  for (const Case& c : cases) {
    std::wstring out;
    ASSERT_TRUE(FormatComplexText(c.re, c.im, c.suffix, &out));
    EXPECT_EQ(out, c.text);
  }
  // Each refusal, for a suffix other than a single i or j or for a part that is not finite, must
  // leave the earlier text in place, so one check after the four calls covers them all.
  std::wstring out = L"kept";
  EXPECT_FALSE(FormatComplexText(1, 1, L"k", &out));
  EXPECT_FALSE(FormatComplexText(1, 1, L"ij", &out));
  EXPECT_FALSE(FormatComplexText(INFINITY, 1, L"i", &out));
  EXPECT_FALSE(FormatComplexText(1, NAN, L"i", &out));
  EXPECT_EQ(out, L"kept");
}

// Both texts also go back through ParseComplexText, so a row compares the numbers and suffixes
// that the texts stand for, not just their letters.
TEST(FormatComplexText, AgreesWithGnumeric) {
  // Gnumeric prints up to 17 (or its long double's 20) digits where the spreadsheet prints 15:
  // those rows must name the same number to 15 digits; the others must match letter for letter.
  int exact = 0;
  for (const auto& row : reference::Read("complex_text.csv")) {
    std::wstring out;
    ASSERT_TRUE(FormatComplexText(row.Number("re"), row.Number("im"), Wide(row["suffix"]), &out));
    const std::string gnumeric = row["gnumeric"];
    double gre = 0, gim = 0, re = 0, im = 0;
    std::wstring gs, s;
    ASSERT_TRUE(ParseComplexText(Wide(gnumeric), &gre, &gim, &gs)) << gnumeric;
    ASSERT_TRUE(ParseComplexText(out, &re, &im, &s)) << Narrow(out);
    // One long part is enough to move the whole row to the numeric comparison, because the count
    // is the largest over both parts.
    const bool longDigits = MostSignificantDigits(gnumeric) > 15;
    if (longDigits) {
      // The tolerance scales with the reference value, so a part that Gnumeric gives as 0 must
      // come back as exactly 0.
      EXPECT_NEAR(re, gre, 1e-14 * std::fabs(gre)) << gnumeric;
      EXPECT_NEAR(im, gim, 1e-14 * std::fabs(gim)) << gnumeric;
    } else {
      EXPECT_EQ(Narrow(out), gnumeric);
      ++exact;
    }
    EXPECT_EQ(s, gs);
  }
  // Without this floor the test would pass on an empty table, or if each row slipped into the
  // looser numeric branch.
  EXPECT_GE(exact, 14);
}

TEST(ComplexText, ModulusAndArgument) {
  // The angle starts at 1 and the flag at false, the opposite of what the argument of "0" must
  // give, so both have to be written.
  double modulus = 0, angle = 1;
  bool zero = false;
  ASSERT_TRUE(ComplexTextAbs(L"3+4i", &modulus));
  EXPECT_EQ(modulus, 5);
  ASSERT_TRUE(ComplexTextAbs(L"0", &modulus));
  EXPECT_EQ(modulus, 0);
  ASSERT_TRUE(ComplexTextAbs(L"3e300+4e300i", &modulus));  // no overflow in the squares
  EXPECT_DOUBLE_EQ(modulus, 5e300);
  EXPECT_FALSE(ComplexTextAbs(L"3+4", &modulus));
  // Zero has no direction, yet the call succeeds: it reports the case through the flag and sets
  // the angle to 0.
  ASSERT_TRUE(ComplexTextArgument(L"0", &angle, &zero));
  EXPECT_TRUE(zero);
  EXPECT_EQ(angle, 0);
  // The flag is still true from the call before, so this also checks that a nonzero number clears
  // it. The number -1 lies on the negative real axis, hence an angle of pi.
  ASSERT_TRUE(ComplexTextArgument(L"-1", &angle, &zero));
  EXPECT_FALSE(zero);
  EXPECT_DOUBLE_EQ(angle, std::acos(-1.0));
}

TEST(Divisors, GcdAndLcm) {
  // The functions take their arguments by address; the lambdas give literals an address for the
  // length of the call.
  auto gcd = [](double a, double b) { return GcdReal(&a, &b); };
  auto lcm = [](double a, double b) { return LcmReal(&a, &b); };
  EXPECT_EQ(gcd(12, 18), 6);
  EXPECT_EQ(gcd(0, 7), 7);
  EXPECT_EQ(gcd(7, 0), 7);
  // Euclid's steps: 1071 mod 462 = 147, 462 mod 147 = 21, 147 mod 21 = 0, so the answer is 21.
  EXPECT_EQ(gcd(1071, 462), 21);
  EXPECT_EQ(lcm(4, 6), 12);
  EXPECT_EQ(lcm(0, 5), 0);
  // The product over the divisor: 21 * 6 / 3 = 42.
  EXPECT_EQ(lcm(21, 6), 42);
  EXPECT_TRUE(std::isnan(gcd(NAN, 4)));  // no endless loop on fmod's NaN
  // fmod of an infinite dividend is NaN as well, so infinity ends the same way as a NaN argument.
  EXPECT_TRUE(std::isnan(gcd(INFINITY, 4)));
}

TEST(Selection, KthSmallestAndLargest) {
  for (bool zeroBased : {false, true}) {
    // In the 1-based layout slot 0 holds -9, below all the real values. A kernel that read it
    // would return -9 as the smallest and 1 as the second smallest, and the checks would fail.
    std::vector<double> v = zeroBased ? std::vector<double>{3, 1, 2} : std::vector<double>{-9, 3, 1, 2};
    const auto before = v;
    EXPECT_EQ(SelectKthSmallest(2, 3, v.data(), zeroBased, true), 2);
    // With the last argument true the data must come back in its old order. The call that passes
    // false stands at the end of the loop, after this comparison.
    EXPECT_EQ(v, before);
    EXPECT_EQ(SelectKthSmallest(1, 3, v.data(), zeroBased, true), 1);
    EXPECT_EQ(SelectKthLargest(1, 3, v.data(), zeroBased, true), 3);
    EXPECT_EQ(SelectKthSmallest(2, 3, v.data(), zeroBased, false), 2);
  }
  std::vector<double> big(1001);
  // 7919 and 1001 = 7 * 11 * 13 share no factor, so the products hit each remainder once and the
  // k-th smallest is k - 1. The largest product, 7919000, fits an int.
  for (int i = 0; i <= 1000; ++i) big[i] = (i * 7919) % 1001;  // a permutation of 0..1000
  for (int k : {1, 2, 500, 501, 1000, 1001}) EXPECT_EQ(SelectKthSmallest(k, 1001, big.data(), true, true), k - 1);
  std::vector<double> dup = {5, 5, 1, 5, 1};
  // Equal values each take a rank: sorted, the data is 1, 1, 5, 5, 5 and the third is 5.
  EXPECT_EQ(SelectKthSmallest(3, 5, dup.data(), true, false), 5);
  // Ranks start at 1, so 0 is out of range and gives NaN.
  EXPECT_TRUE(std::isnan(SelectKthSmallest(0, 5, dup.data(), true, true)));
  std::vector<double> nans = {NAN, 1, NAN, 3, 2, NAN, 0, 7, NAN};
  // Comparisons with NaN are false, which can mislead a scan that relies on them to stop. Nothing
  // is asserted about the value; the call has to return.
  SelectKthSmallest(4, 9, nans.data(), true, false);  // any answer, but within the array
}
