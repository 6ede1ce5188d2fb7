// Records the host builds: builders, deep copies that share nothing with their source, release,
// and the well-formedness check that guards every record coming from an add-in.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "record_text.h"
#include "sheet/capi/records.h"

using namespace sheet::capi;

namespace {

// Exercises the record builders and helpers by rendering records with RecordText or by comparing
// their fields and pointers directly. Built records mostly sit in Record12 and Record4 holders,
// while the malformed ones are plain structs pointing at local storage that nothing here frees.
// MixedArray supplies the builder and copy tests with a 2 by 3 array of six different element
// types, filled row by row.
Record12 MixedArray() {
  Record12 a(MakeMulti(2, 3));
  auto e = Elements(a.get());
  e[0] = MakeNum(1.5);
  e[1] = MakeStr(L"zwölf");
  e[2] = MakeBool(true);
  e[3] = MakeErr(xlerrDiv0);
  e[4] = MakeNil();
  e[5] = MakeInt(-7);
  return a;
}

TEST(Records, BuildersGiveTheDocumentedTypeAndValue) {
  const XLREF12 area{0, 1, 2, 3};
  const XLREF12 areas[] = {{0, 0, 0, 0}, {1, 2, 3, 4}};
  struct Case {
    Record12 record;
    std::string text;
  };
  // The numbers are exact in binary, so the 17-digit output shows no rounding tail.
  Case cases[] = {
      {Record12(MakeNum(-0.25)), "-0.25"},
      {Record12(MakeBool(false)), "FALSE"},
      {Record12(MakeErr(xlerrNA)), "#N/A"},
      {Record12(MakeInt(42)), "int 42"},
      {Record12(MakeMissing()), "missing"},
      {Record12(MakeNil()), "nil"},
      {Record12(MakeStr(L"")), "\"\""},
      {Record12(MakeStr(L"Grüße €")), "\"Grüße €\""},
      {Record12(MakeSRef(area)), "sref R1:2C3:4"},
      {Record12(MakeRef(9, areas)), "ref 9 [R1:1C1:1, R2:3C4:5]"},
      {MixedArray(), "{1.5, \"zwölf\", TRUE; #DIV/0!, nil, int -7}"},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordText(c.record.get()), c.text);
}

TEST(Records, TextsAreCountedAndZeroTerminated) {
  Record12 s(MakeStr(L"abc"));
  // The count sits in element 0 and the characters in 1 to 3, which puts the terminator at 4.
  EXPECT_EQ(s->val.str[0], 3);
  EXPECT_EQ(s->val.str[4], 0);
  Record4 b(MakeStr4("h\xC3\xA9"));  // "hé": three bytes
  // Read as unsigned because a count byte may go up to 255, which a signed char would show as
  // negative.
  EXPECT_EQ(static_cast<unsigned char>(b->val.str[0]), 3);
  EXPECT_EQ(b->val.str[4], 0);
}

TEST(Records, BuildersRefuseWhatTheRecordCannotHold) {
  // This line and the next pin the limit from both sides: 32767 characters are accepted, one more
  // throws.
  EXPECT_THROW(MakeStr(std::wstring(32768, L'x')), std::length_error);
  EXPECT_NO_THROW(Record12(MakeStr(std::wstring(32767, L'x'))));
  // One count byte reaches 255, so 256 is the first length that cannot be stored.
  EXPECT_THROW(MakeStr4(std::string(256, 'x')), std::length_error);
  EXPECT_THROW(MakeMulti(0, 1), std::length_error);
  EXPECT_THROW(MakeMulti(1, -1), std::length_error);
}

TEST(Records, CopyIsDeepAndDropsOwnershipBits) {
  Record12 source = MixedArray();
  // Marks the source so that the type check below can show the bit was not copied.
  source->xltype |= xlbitDLLFree;
  Record12 copy(CopyRecord(source.get()));
  EXPECT_EQ(copy->xltype, static_cast<DWORD>(xltypeMulti));
  EXPECT_NE(copy->val.array.lparray, source->val.array.lparray);
  // The element block alone is not proof of a deep copy: texts inside the elements could still be
  // shared.
  EXPECT_NE(Elements(copy.get())[1].val.str, Elements(source.get())[1].val.str);
  source->xltype = xltypeMulti;
  EXPECT_EQ(RecordText(copy.get()), RecordText(source.get()));

  const XLREF areas[] = {{1, 2, 3, 4}};
  Record4 ref(MakeRef4(5, areas));
  Record4 refCopy(CopyRecord(ref.get()));
  EXPECT_NE(refCopy->val.mref.lpmref, ref->val.mref.lpmref);
  EXPECT_EQ(RecordText(refCopy.get()), "ref 5 [R2:3C4:5]");
}

TEST(Records, FreeContentsLeavesNil) {
  XLOPER12 s = MakeStr(L"gone");
  FreeContents(s);
  EXPECT_EQ(s.xltype, static_cast<DWORD>(xltypeNil));
  FreeContents(s);  // harmless twice on the same holder: it owns nothing any more
}

TEST(Records, MalformedRecordsAreRecognised) {
  XLOPER12 multiWithoutElements{};
  multiWithoutElements.xltype = xltypeMulti;
  multiWithoutElements.val.array.rows = 2;
  multiWithoutElements.val.array.columns = 2;
  XLOPER12 unknownType{};
  unknownType.xltype = 0x0200;
  // The leading -1 stands where the character count belongs.
  XCHAR badCount[] = {-1, L'x'};
  XLOPER12 negativeText{};
  negativeText.xltype = xltypeStr;
  negativeText.val.str = badCount;
  XLOPER12 nested[1] = {MakeNum(1)};
  XLOPER12 inner{};
  inner.xltype = xltypeMulti;
  inner.val.array = {nested, 1, 1};
  // A 1 by 1 array whose single element is itself an array. The final check accepts inner alone,
  // so it is the nesting that gets outer refused.
  XLOPER12 outer{};
  outer.xltype = xltypeMulti;
  outer.val.array = {&inner, 1, 1};

  // IsWellFormed merely answers, whereas CopyRecord must throw for the same records.
  for (const XLOPER12* r : {&multiWithoutElements, &unknownType, &negativeText, &outer}) {
    EXPECT_FALSE(IsWellFormed(*r));
    EXPECT_THROW(CopyRecord(*r), std::invalid_argument);
  }
  EXPECT_TRUE(IsWellFormed(inner));
}

TEST(Records, PayloadIdentifiesAResult) {
  Record12 s(MakeStr(L"x"));
  // The identity is the text pointer itself, so a by-value copy of the record has the same one.
  EXPECT_EQ(PayloadOf(s.get()), s->val.str);
  Record12 n(MakeNum(1));
  EXPECT_FALSE(HasPayload(n.get()));
  // The type could carry a payload, but the pointer is null, so there is none.
  XLOPER12 missingText{};
  missingText.xltype = xltypeStr;
  EXPECT_FALSE(HasPayload(missingText));
}

}  // namespace
