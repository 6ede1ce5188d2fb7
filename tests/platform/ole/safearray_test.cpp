// SAFEARRAY bounds, index order, locking and copy semantics.
#include <gtest/gtest.h>

#include "ole/atl.h"

namespace {

// Destroys an array at the end of a test.
struct ArrayOwner {
  SAFEARRAY* array;
  // SafeArrayDestroy accepts null, so an owner whose creation failed is harmless. It refuses a
  // locked array and the result is dropped here, so every lock or data access has to be undone
  // before the owner leaves scope.
  ~ArrayOwner() { SafeArrayDestroy(array); }
};

TEST(SafeArray, BoundsAreKeptReversedAndIndicesGoLeftmostFirst) {
  // Each bound gives the element count first and the lower bound second, so the upper bound is
  // lower + count - 1: 1 + 3 - 1 = 3 for rows and -1 + 2 - 1 = 0 for columns.
  SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, -1}};  // rows 1..3, columns -1..0
  ArrayOwner owner{SafeArrayCreate(VT_I4, 2, bounds)};
  SAFEARRAY* a = owner.array;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayGetDim(a), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(a), 4u);
  EXPECT_EQ(a->rgsabound[0].cElements, 2u);  // stored in reverse: the rightmost dimension first
  EXPECT_EQ(a->rgsabound[1].lLbound, 1);
  LONG lb = 0, ub = 0;
  // The functions number dimensions from 1 in the order given at creation, so dimension 1 is the
  // rows even though their bound sits at rgsabound[1].
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &lb), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &ub), S_OK);
  EXPECT_EQ(lb, 1);
  EXPECT_EQ(ub, 3);
  EXPECT_EQ(SafeArrayGetLBound(a, 2, &lb), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 2, &ub), S_OK);
  EXPECT_EQ(lb, -1);
  EXPECT_EQ(ub, 0);
  // With two dimensions only 1 and 2 are valid; 3 and 0 probe both sides of that range.
  EXPECT_EQ(SafeArrayGetLBound(a, 3, &lb), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(a, 0, &lb), DISP_E_BADINDEX);
  for (LONG r = 1; r <= 3; ++r)
    for (LONG c = -1; c <= 0; ++c) {
      LONG idx[2] = {r, c};
      // The value encodes its own position, such as 2 * 10 - 1 = 19 for (2,-1), so a swapped index
      // order shows up in the memory check below.
      LONG value = r * 10 + c;
      ASSERT_EQ(SafeArrayPutElement(a, idx, &value), S_OK);
    }
  // The leftmost index varies fastest in memory: (1,-1) (2,-1) (3,-1) (1,0) ...
  LONG* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
  // An element lies at (r - 1) + 3 * (c + 1): (2,0) is at 1 + 3 = 4, which holds 20.
  const LONG expected[6] = {9, 19, 29, 10, 20, 30};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(data[i], expected[i]) << i;
  // Accessing the data locked the array; without this call the owner could not destroy it.
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  // Row 4 is one past the upper bound, and column -2 further down is one below the lower bound.
  LONG outside[2] = {4, 0};
  LONG value = 0;
  EXPECT_EQ(SafeArrayGetElement(a, outside, &value), DISP_E_BADINDEX);
  LONG below[2] = {1, -2};
  EXPECT_EQ(SafeArrayPutElement(a, below, &value), DISP_E_BADINDEX);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
  EXPECT_EQ(vt, VT_I4);
}

TEST(SafeArray, LockedArraysAreNotDestroyed) {
  // No ArrayOwner here: the VARIANT below takes over the array and its final clear destroys it, so
  // a second owner would free it twice.
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, 4);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(SafeArrayLock(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  SAFEARRAYBOUND bigger{8, 0};
  EXPECT_EQ(SafeArrayRedim(a, &bigger), DISP_E_ARRAYISLOCKED);
  // A VARIANT that carries a locked array cannot clear it away.
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_R8;
  v.parray = a;
  EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
  // A refused clear leaves the type tag in place, so the same VARIANT can be cleared again once
  // the lock is gone.
  EXPECT_EQ(v.vt, VT_ARRAY | VT_R8);
  EXPECT_EQ(SafeArrayUnlock(a), S_OK);
  // The lock count is already back at zero, and one unlock too many is reported instead of taking
  // it below zero.
  EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, TextsAndVariantsAreCopiedInAndOut) {
  ArrayOwner owner{SafeArrayCreateVector(VT_BSTR, 1, 2)};
  CComBSTR text(L"abc");
  LONG one = 1;
  // The array stores its own copy, so text still frees its string independently.
  ASSERT_EQ(SafeArrayPutElement(owner.array, &one, text.m_str), S_OK);  // a text is passed as itself
  BSTR got = nullptr;
  ASSERT_EQ(SafeArrayGetElement(owner.array, &one, &got), S_OK);
  EXPECT_STREQ(got, L"abc");
  EXPECT_NE(got, text.m_str);
  // The caller owns the string that SafeArrayGetElement hands out.
  SysFreeString(got);
  LONG two = 2;
  ASSERT_EQ(SafeArrayGetElement(owner.array, &two, &got), S_OK);
  EXPECT_EQ(got, nullptr);  // an element never filled is a null text

  ArrayOwner variants{SafeArrayCreateVector(VT_VARIANT, 0, 1)};
  CComVariant value(L"x");
  LONG zero = 0;
  // Unlike a text, a VARIANT element is passed by its address.
  ASSERT_EQ(SafeArrayPutElement(variants.array, &zero, &value), S_OK);
  CComVariant back;
  ASSERT_EQ(SafeArrayGetElement(variants.array, &zero, &back), S_OK);
  EXPECT_STREQ(back.bstrVal, L"x");
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(variants.array, &copy), S_OK);
  // The copy is a separate array with its own contents and needs its own owner.
  ArrayOwner copyOwner{copy};
  VARIANT* cells = nullptr;
  ASSERT_EQ(SafeArrayAccessData(copy, reinterpret_cast<void**>(&cells)), S_OK);
  EXPECT_STREQ(cells[0].bstrVal, L"x");
  SafeArrayUnaccessData(copy);
}

TEST(SafeArray, RedimChangesTheLastDimension) {
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  ArrayOwner owner{SafeArrayCreate(VT_VARIANT, 2, bounds)};
  LONG idx[2] = {1, 1};
  CComVariant text(L"last");
  ASSERT_EQ(SafeArrayPutElement(owner.array, idx, &text), S_OK);
  // The new bound replaces only the rightmost dimension, so the columns become 0..0 and the rows
  // stay 0..1.
  SAFEARRAYBOUND shorter{1, 0};
  ASSERT_EQ(SafeArrayRedim(owner.array, &shorter), S_OK);  // drops column 1 (its text is freed)
  LONG ub = 0;
  SafeArrayGetUBound(owner.array, 2, &ub);
  EXPECT_EQ(ub, 0);
  SafeArrayGetUBound(owner.array, 1, &ub);
  EXPECT_EQ(ub, 1);
  // Three columns from 5 make 5..7: a resize can move the lower bound too. Column 7 is newly added
  // and must read as an empty VARIANT.
  SAFEARRAYBOUND longer{3, 5};
  ASSERT_EQ(SafeArrayRedim(owner.array, &longer), S_OK);
  LONG fresh[2] = {1, 7};
  CComVariant got;
  ASSERT_EQ(SafeArrayGetElement(owner.array, fresh, &got), S_OK);
  EXPECT_EQ(got.vt, VT_EMPTY);
}

TEST(SafeArray, BadInputGivesErrorCodes) {
  SAFEARRAYBOUND bound{1, 0};
  EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &bound), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &bound), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
  LONG idx = 0, value = 0;
  EXPECT_EQ(SafeArrayGetElement(nullptr, &idx, &value), E_INVALIDARG);
  EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
  // This function returns a count and no HRESULT, so a null array can only show as zero
  // dimensions.
  EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
  VARTYPE vt;
  EXPECT_EQ(SafeArrayGetVartype(nullptr, &vt), E_INVALIDARG);
}

}  // namespace
