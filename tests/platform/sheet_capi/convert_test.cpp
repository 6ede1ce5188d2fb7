// Conversion between XLOPER12 and XLOPER: values kept exactly, UTF-8 byte counts, the 255-byte
// limit reported rather than cut, references widened and narrowed area by area, arrays element
// by element, and failures that leave #VALUE! and nothing allocated.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "record_text.h"
#include "sheet/capi/convert.h"
#include "sheet/capi/records.h"

using namespace sheet::capi;

namespace {

// Records are built, converted to the other layout and compared by return code and by text. One
// table drives ConvertToXloper and another ConvertToXloper12, with separate tests for the text
// layout, a malformed source and a round trip. Rows hold functions that make the source, so each
// record is allocated only when its row runs. The output is checked after failures as well, where
// it must read #VALUE!.
struct To4Case {
  const char* name;
  std::function<XLOPER12()> make;
  ConvertCode code;
  std::string text;  // of the XLOPER, when converted
};

// The number of elements must be a multiple of `columns`: six elements in three columns give two
// rows, and the loop writes every element without checking for room. The array takes over the
// contents of the records made for it.
XLOPER12 Multi(std::initializer_list<std::function<XLOPER12()>> elements, int columns) {
  XLOPER12 m = MakeMulti(static_cast<RW>(elements.size() / columns), columns);
  auto out = Elements(m);
  std::size_t i = 0;
  for (const auto& e : elements) out[i++] = e();
  return m;
}

// The inner braces turn the list into a pointer and a length. The 3 is the sheet id, which the
// text shows as "ref 3".
XLOPER12 Ref12(std::initializer_list<XLREF12> areas) { return MakeRef(3, {areas.begin(), areas.size()}); }

// The narrow form holds 16-bit signed integers, row indices up to 65535, column indices up to 255
// and texts of up to 255 UTF-8 bytes; rows sit on both sides of these edges. Bytes count, not
// characters: 128 times é already needs 256. One element or area that does not fit fails the whole
// record.
TEST(ConvertTo4, Table) {
  const To4Case cases[] = {
      {"number", [] { return MakeNum(0.375); }, ConvertCode::ok, "0.375"},
      {"boolean", [] { return MakeBool(true); }, ConvertCode::ok, "TRUE"},
      {"error", [] { return MakeErr(xlerrRef); }, ConvertCode::ok, "#REF!"},
      {"integer at the limit", [] { return MakeInt(-32768); }, ConvertCode::ok, "int -32768"},
      {"integer too large", [] { return MakeInt(32768); }, ConvertCode::outOfRange, "#VALUE!"},
      {"missing", [] { return MakeMissing(); }, ConvertCode::ok, "missing"},
      {"nil", [] { return MakeNil(); }, ConvertCode::ok, "nil"},
      {"ascii text", [] { return MakeStr(L"Solver"); }, ConvertCode::ok, "\"Solver\""},
      {"multi-byte text", [] { return MakeStr(L"Grüße €\U0001D11E"); }, ConvertCode::ok, "\"Grüße €\U0001D11E\""},
      {"255 bytes", [] { return MakeStr(std::wstring(255, L'a')); }, ConvertCode::ok, "\"" + std::string(255, 'a') + "\""},
      {"256 bytes", [] { return MakeStr(std::wstring(256, L'a')); }, ConvertCode::textTooLong, "#VALUE!"},
      {"128 two-byte characters", [] { return MakeStr(std::wstring(128, L'é')); }, ConvertCode::textTooLong, "#VALUE!"},
      {"lone surrogate", [] { return MakeStr(std::wstring(1, static_cast<wchar_t>(0xD800))); }, ConvertCode::invalidText,
       "#VALUE!"},
      {"single reference", [] { return MakeSRef({65535, 65535, 255, 255}); }, ConvertCode::ok, "sref R65536:65536C256:256"},
      {"reference beyond row 65536", [] { return MakeSRef({0, 65536, 0, 0}); }, ConvertCode::outOfRange, "#VALUE!"},
      {"reference of two areas", [] { return Ref12({{0, 9, 0, 0}, {4, 4, 2, 3}}); }, ConvertCode::ok,
       "ref 3 [R1:10C1:1, R5:5C3:4]"},
      {"reference beyond column 256", [] { return Ref12({{0, 0, 0, 0}, {0, 0, 0, 256}}); }, ConvertCode::outOfRange,
       "#VALUE!"},
      {"mixed array",
       [] {
         // Elements run row by row, three to a row, so the error starts the second row in the
         // expected text.
         return Multi({[] { return MakeNum(1); }, [] { return MakeStr(L"ä"); }, [] { return MakeBool(false); },
                       [] { return MakeErr(xlerrNA); }, [] { return MakeNil(); }, [] { return MakeInt(3); }},
                      3);
       },
       ConvertCode::ok, "{1, \"ä\", FALSE; #N/A, nil, int 3}"},
      {"array with a text too long",
       [] { return Multi({[] { return MakeStr(L"ok"); }, [] { return MakeStr(std::wstring(300, L'x')); }}, 2); },
       ConvertCode::textTooLong, "#VALUE!"},
  };
  for (const To4Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record12 source(c.make());
    XLOPER out{};
    EXPECT_EQ(ConvertToXloper(source.get(), out), c.code);
    // The output is taken over whatever the code was, so a conversion that wrongly left contents
    // behind a failure is still read and released in one way.
    Record4 owned(out);
    EXPECT_EQ(RecordText(owned.get()), c.text);
  }
}

TEST(ConvertTo4, ByteCountIsUtf8Length) {
  Record12 source(MakeStr(L"Grüße €"));  // G r ü(2) ß(2) e blank €(3)
  Record4 out;
  ASSERT_EQ(ConvertToXloper(source.get(), *out.ptr()), ConvertCode::ok);
  // The count is one byte, and plain char may be signed: without the cast, lengths above 127 would
  // read as negative.
  EXPECT_EQ(static_cast<unsigned char>(out->val.str[0]), 11);
}

// The record claims one cell while its zeroed element pointer is null. It stays a plain XLOPER12
// with no owner, since it holds nothing to free.
TEST(ConvertTo4, MalformedSourceIsRefused) {
  XLOPER12 bad{};
  bad.xltype = xltypeMulti;  // no element block
  bad.val.array.rows = 1;
  bad.val.array.columns = 1;
  XLOPER out{};
  EXPECT_EQ(ConvertToXloper(bad, out), ConvertCode::malformedRecord);
  EXPECT_EQ(RecordText(out), "#VALUE!");
}

struct To12Case {
  const char* name;
  std::function<XLOPER()> make;
  ConvertCode code;
  std::string text;
};

// Lays out the count byte and the raw bytes directly, so that bytes which are not UTF-8 reach the
// converter as they are. The input may have at most 255 bytes, or the count would wrap. The
// storage is shared by all calls, so a second call invalidates the record from the first.
XLOPER RawStr4(std::string bytes) {
  static std::string storage;  // the converter only reads it
  storage = std::string(1, static_cast<char>(bytes.size())) + bytes;
  XLOPER x{};
  x.xltype = xltypeStr;
  x.val.str = storage.data();
  return x;
}

// The invalid texts are a lead byte without its continuation (C3) and a slash spelled in two bytes
// where one is required (C0 AF).
TEST(ConvertTo12, Table) {
  const To12Case cases[] = {
      {"number", [] { return MakeNum4(-1e308); }, ConvertCode::ok, "-1e+308"},
      {"integer keeps its sign", [] { return MakeInt4(-5); }, ConvertCode::ok, "int -5"},
      {"boolean", [] { return MakeBool4(true); }, ConvertCode::ok, "TRUE"},
      {"error", [] { return MakeErr4(xlerrName); }, ConvertCode::ok, "#NAME?"},
      {"utf-8 text", [] { return RawStr4("\xE2\x82\xAC 5"); }, ConvertCode::ok, "\"€ 5\""},
      {"255 bytes", [] { return RawStr4(std::string(255, 'z')); }, ConvertCode::ok, "\"" + std::string(255, 'z') + "\""},
      {"not utf-8", [] { return RawStr4("\xC3"); }, ConvertCode::invalidText, "#VALUE!"},
      {"overlong utf-8", [] { return RawStr4("\xC0\xAF"); }, ConvertCode::invalidText, "#VALUE!"},
      {"single reference", [] { return MakeSRef4({65535, 65535, 255, 255}); }, ConvertCode::ok,
       "sref R65536:65536C256:256"},
      {"reference", [] {
         const XLREF areas[] = {{0, 1, 2, 3}, {7, 7, 255, 255}};
         return MakeRef4(12, areas);
       },
       ConvertCode::ok, "ref 12 [R1:2C3:4, R8:8C256:256]"},
      {"mixed array", [] {
         // The text element comes from MakeStr4 and not from RawStr4, so it can be freed together
         // with the array.
         XLOPER m = MakeMulti4(2, 2);
         auto e = Elements(m);
         e[0] = MakeNum4(1), e[1] = MakeStr4("x"), e[2] = MakeBool4(true), e[3] = MakeMissing4();
         return m;
       },
       ConvertCode::ok, "{1, \"x\"; TRUE, missing}"},
  };
  for (const To12Case& c : cases) {
    SCOPED_TRACE(c.name);
    XLOPER source = c.make();
    XLOPER12 out{};
    EXPECT_EQ(ConvertToXloper12(source, out), c.code);
    Record12 owned(out);
    EXPECT_EQ(RecordText(owned.get()), c.text);
    // Every row whose source is itself a text uses RawStr4, whose bytes live in static storage and
    // must not reach FreeContents. The other sources, the mixed array included, are freed here.
    if (source.val.str != nullptr && BaseType(source.xltype) == xltypeStr) continue;  // not ours to free
    FreeContents(source);
  }
}

TEST(ConvertTo12, TextIsZeroTerminatedAfterItsCount) {
  Record4 source(MakeStr4("ab"));
  Record12 out;
  ASSERT_EQ(ConvertToXloper12(source.get(), *out.ptr()), ConvertCode::ok);
  EXPECT_EQ(out->val.str[0], 2);
  // Index 0 holds the count and 1 and 2 the letters, so the terminator sits at index 3 and is not
  // part of the count.
  EXPECT_EQ(out->val.str[3], 0);
}

TEST(Convert, RoundTripKeepsEveryValue) {
  // Both areas lie inside the narrow form's 65536 rows and 256 columns; otherwise the first
  // conversion would refuse the array.
  const XLREF12 areas[] = {{0, 0, 0, 0}, {100, 200, 10, 20}};
  Record12 original(MakeMulti(1, 4));
  auto e = Elements(original.get());
  e[0] = MakeNum(3.141592653589793);
  e[1] = MakeStr(L"日本語");
  e[2] = MakeErr(xlerrDiv0);
  // A reference inside an array tests that nested allocated contents survive both directions, as
  // the text element does.
  e[3] = MakeRef(4, areas);
  Record4 narrow;
  ASSERT_EQ(ConvertToXloper(original.get(), *narrow.ptr()), ConvertCode::ok);
  Record12 back;
  ASSERT_EQ(ConvertToXloper12(narrow.get(), *back.ptr()), ConvertCode::ok);
  EXPECT_EQ(RecordText(back.get()), RecordText(original.get()));
}

}  // namespace
