// The catalogue: names to records, family blocks under the conventions mask, external names and
// their ids, the id predicates, and that every id of the table reaches a body or is refused.
#include <gtest/gtest.h>

#include <set>

#include "interp/frontend/workbook_reader.h"
#include "interp/functions/core/function_library.h"
#include "interp/values/error_codes.h"

namespace {

using namespace interp;

// Checks how function names become records and how the numeric ids are classified and dispatched.
// A lookup takes a name, a mask of enabled families, a table of external names and an optional
// finder. Names outside the enabled blocks receive negative ids from that table, and the finder's
// answer settles whether they are evaluated per trial. The finder here knows two names and can be
// made unsearchable. The last test goes from ids to bodies by calling the library.
class FakeFinder : public WorkbookReader {
 public:
  CellNode* ReadCellNode(int32_t, int32_t, std::wstring_view) override { return nullptr; }
  CellNode* ReadRangeNode(const CellRange&) override { return nullptr; }
  bool IsExternalReference(std::wstring_view) override { return false; }
  bool FindVbaFunction(std::wstring_view name, bool& found, bool& isVolatile) override {
    // False means that no search was possible, which differs from returning true with found set to
    // false; the outputs stay untouched.
    if (!searchable) return false;
    found = name == L"myfunc" || name == L"myvolatile";
    isVolatile = name == L"myvolatile";
    return true;
  }
  bool searchable = true;
};

// The external table is new on each call, so a name that is not in the enabled catalogue always
// comes back as -1 here.
FunctionInfo Look(std::wstring_view name, uint32_t mask = 0) {
  ExternalNameTable externals;
  FunctionInfo info;
  EXPECT_TRUE(LookupFunction(name, mask, externals, nullptr, info));
  return info;
}

// A count of -1 stands for a variable number of arguments, and a fixed count includes the optional
// ones. A known name may carry id 0, as cubevalue does; only negative ids are external.
TEST(Catalogue, SpreadsheetNamesAndTheirRecords) {
  struct Case {
    const wchar_t* name;
    int16_t id;
    const wchar_t* canonical;
    int16_t count, optional;
  } cases[] = {
      {L"sum", 51, L"sum", -1, 0},
      {L"error.type", 603, L"errortype", 1, 0},
      {L"log", 24, L"log", 2, 1},
      {L"false", 702, L"false", 0, 0},
      {L"true", 706, L"true", 0, 0},
      {L"table", 818, L"table", -1, 0},
      {L"cubevalue", 0, L"cubevalue", -1, 0},
      {L"offset", 812, L"offset", 5, 2},
      {L"zymcon", 1401, L"zym_con", -1, 0},
      {L"poly3", 83, L"poly3", 5, 0},
      {L"accrint", 501, L"accrint", 7, 1},
  };
  for (const Case& c : cases) {
    const FunctionInfo info = Look(c.name);
    EXPECT_EQ(info.id, c.id) << c.name;
    EXPECT_EQ(info.name, c.canonical) << c.name;
    EXPECT_EQ(info.argumentCount, c.count) << c.name;
    EXPECT_EQ(info.optionalCount, c.optional) << c.name;
    EXPECT_EQ(info.resultType, kValueTypeCode);
    EXPECT_EQ(info.perTrial, 0) << c.name;
  }
  const FunctionInfo sum = Look(L"sum");
  EXPECT_EQ(sum.argumentTypes[0], kValueTypeCode);
  // A variadic record has its type filled in up to slot 255, whereas log, with two arguments, has
  // 0 from slot 2 on.
  EXPECT_EQ(sum.argumentTypes[255], kValueTypeCode);
  const FunctionInfo log = Look(L"log");
  EXPECT_EQ(log.argumentTypes[1], kValueTypeCode);
  EXPECT_EQ(log.argumentTypes[2], 0);
  // Two arguments of which one is optional: 1 and 2 are accepted, 0 and 3 are not.
  EXPECT_TRUE(log.AcceptsCount(1));
  EXPECT_TRUE(log.AcceptsCount(2));
  EXPECT_FALSE(log.AcceptsCount(3));
  EXPECT_FALSE(log.AcceptsCount(0));
}

// Id and canonical name do not determine each other: riskpareto2 and zympareto2 share id 1327
// under different canonical names, while riskextvalue and zymextvalue share a canonical name with
// ids 1312 and 0.
TEST(Catalogue, FamilyBlocksNeedTheirBit) {
  struct Case {
    const wchar_t* name;
    uint32_t bit;
    int16_t id;
    const wchar_t* canonical;
  } cases[] = {
      {L"cb.normal", kFamilyCb, 1220, L"cb_normal"},
      {L"cbnormal", kFamilyCb, 1220, L"cb_normal"},
      {L"riskbeta", kFamilyRisk, 1301, L"risk_beta"},
      {L"zymbeta", kFamilyOwnSimulation, 1301, L"risk_beta"},
      {L"zymextvalue", kFamilyOwnSimulation, 0, L"risk_extvalue"},
      {L"riskextvalue", kFamilyRisk, 1312, L"risk_extvalue"},
      {L"zymmaxextreme", kFamilyOwnSimulation, 1385, L"risk_extvalue"},
      {L"zymminextreme", kFamilyOwnSimulation, 1386, L"risk_extvalue2"},
      {L"gen_normal", kFamilyGen, 1108, L"gen_normal"},
      {L"riskpareto2", kFamilyRisk, 1327, L"riskpareto2"},
      {L"zympareto2", kFamilyOwnSimulation, 1327, L"risk_pareto2"},
  };
  for (const Case& c : cases) {
    const FunctionInfo known = Look(c.name, c.bit);
    EXPECT_EQ(known.id, c.id) << c.name;
    EXPECT_EQ(known.name, c.canonical) << c.name;
    // 0x3C0 has four bits set; clearing the case's own bit shows that the others do not unlock the
    // name.
    const FunctionInfo other = Look(c.name, 0x3C0u & ~c.bit);
    EXPECT_EQ(other.id, -1) << c.name << " is external without its bit";
    EXPECT_EQ(other.argumentCount, -1);
  }
  // Counterparts in two families can differ in the counts they accept and in per-trial evaluation,
  // so one record cannot be derived from the other.
  const FunctionInfo zymlock = Look(L"zymlock", kFamilyOwnSimulation);
  const FunctionInfo risklock = Look(L"risklock", kFamilyRisk);
  EXPECT_TRUE(zymlock.AcceptsCount(1));
  EXPECT_FALSE(risklock.AcceptsCount(1));
  const FunctionInfo zymoutput = Look(L"zymoutput", kFamilyOwnSimulation);
  const FunctionInfo riskoutput = Look(L"riskoutput", kFamilyRisk);
  EXPECT_EQ(zymoutput.perTrial, 1);
  EXPECT_FALSE(zymoutput.AcceptsCount(2));
  EXPECT_EQ(riskoutput.perTrial, 0);
  EXPECT_TRUE(riskoutput.AcceptsCount(3));
  const FunctionInfo prefs = Look(L"cb.getrunprefsfn", kFamilyCb);
  EXPECT_TRUE(prefs.AcceptsCount(1));
  EXPECT_FALSE(prefs.AcceptsCount(2));
}

TEST(Catalogue, TableHoldsEachNameOnceInItsBlocks) {
  std::set<std::wstring> names;
  int32_t always = 0, gen = 0, cb = 0, risk = 0, own = 0;
  for (const CatalogueRow& row : CatalogueTable()) {
    // The set spans all blocks, so a name repeated in another family fails as well.
    EXPECT_TRUE(names.insert(row.name).second) << "twice: " << std::string(row.name, row.name + wcslen(row.name));
    always += row.family == kFamilyAlways;
    gen += row.family == kFamilyGen;
    cb += row.family == kFamilyCb;
    risk += row.family == kFamilyRisk;
    own += row.family == kFamilyOwnSimulation;
  }
  // These totals are exact: adding or removing a row in a block means changing its number here.
  EXPECT_EQ(always, 356);
  EXPECT_EQ(gen, 17);
  EXPECT_EQ(cb, 68);
  EXPECT_EQ(risk, 63);
  EXPECT_EQ(own, 84);
}

TEST(Catalogue, ExternalNamesGetIdsInOrderOfFirstUse) {
  // One table serves the whole test, because ids run -1, -2, -3 in the order names are first seen.
  ExternalNameTable externals;
  FakeFinder finder;
  FunctionInfo info;
  ASSERT_TRUE(LookupFunction(L"nosuch", 0, externals, &finder, info));
  EXPECT_EQ(info.id, -1);
  EXPECT_EQ(info.perTrial, 1) << "a name found nowhere is evaluated per trial";
  ASSERT_TRUE(LookupFunction(L"myfunc", 0, externals, &finder, info));
  EXPECT_EQ(info.id, -2);
  EXPECT_EQ(info.perTrial, 0);
  EXPECT_EQ(info.name, L"myfunc");
  ASSERT_TRUE(LookupFunction(L"myvolatile", 0, externals, &finder, info));
  EXPECT_EQ(info.id, -3);
  EXPECT_EQ(info.perTrial, 1);
  ASSERT_TRUE(LookupFunction(L"myfunc", 0, externals, &finder, info));
  EXPECT_EQ(info.id, -2) << "a repeated name keeps its id";
  // The index is built before any lookup by id.
  ASSERT_TRUE(externals.BuildIndex());
  ASSERT_NE(externals.ByIndex(-2), nullptr);
  EXPECT_EQ(externals.ByIndex(-2)->name, L"myfunc");
  EXPECT_EQ(externals.ByIndex(-2)->found, 1);
  EXPECT_EQ(externals.ByIndex(-1)->found, 0);
  // Only three names are registered at this point, so -4 has no entry yet, and 0 is no external
  // id.
  EXPECT_EQ(externals.ByIndex(-4), nullptr);
  EXPECT_EQ(externals.ByIndex(0), nullptr);

  finder.searchable = false;
  ASSERT_TRUE(LookupFunction(L"other", 0, externals, &finder, info));
  // Numbering carries on after the index was built.
  EXPECT_EQ(info.id, -4);
  EXPECT_EQ(info.perTrial, 1) << "an unsearchable project leaves the name per trial";
}

TEST(Catalogue, OverlongNamesAreRefused) {
  ExternalNameTable externals;
  FunctionInfo info;
  EXPECT_TRUE(LookupFunction(std::wstring(kMaxFunctionName, L'a'), 0, externals, nullptr, info));
  EXPECT_EQ(info.id, -1);
  // The limit itself is allowed. One character more is refused, leaves id 0 and adds nothing to
  // the table, so the count stays 1.
  EXPECT_FALSE(LookupFunction(std::wstring(kMaxFunctionName + 1, L'a'), 0, externals, nullptr, info));
  EXPECT_EQ(info.id, 0);
  EXPECT_EQ(externals.count(), 1);
}

TEST(Catalogue, IdPredicates) {
  EXPECT_TRUE(IsExternalId(-1));
  // 0x8000 is 32768 as a 32-bit number but negative as a 16-bit id, and it must count as external.
  EXPECT_TRUE(IsExternalId(0x8000));
  EXPECT_FALSE(IsExternalId(0));
  // Probes the edges of the ranges: 1338 is random and 1339 is not, 1379 is not and 1380 is.
  for (int32_t id : {38, 39, 1101, 1113, 1201, 1250, 1301, 1338, 1380, 1387}) EXPECT_TRUE(IsRandomFunction(id)) << id;
  for (int32_t id : {37, 40, 1114, 1251, 1339, 1379, 1388}) EXPECT_FALSE(IsRandomFunction(id)) << id;
  // Volatile reaches further than random: 311, 315 and 1399 belong to it, and 1400 is the first id
  // past that end.
  for (int32_t id : {38, 39, 311, 315, 1101, 1399}) EXPECT_TRUE(IsVolatileFunction(id)) << id;
  for (int32_t id : {1, 310, 1400, 1401}) EXPECT_FALSE(IsVolatileFunction(id)) << id;
  EXPECT_TRUE(IsIndirectOrOffset(809));
  EXPECT_TRUE(IsIndirectOrOffset(812));
  EXPECT_FALSE(IsIndirectOrOffset(808));
  for (int32_t id : {53, 55, 56, 57}) EXPECT_TRUE(IsSumProductFamily(id));
  EXPECT_FALSE(IsSumProductFamily(54));
  for (int32_t id : {1, 16, 34, 41, 301, 999, 1023}) EXPECT_TRUE(IsScalarFunction(id)) << id;
  for (int32_t id : {0, -1, 20, 28, 51, 61, 71, 208, 802, 982, 1301, 1387}) EXPECT_FALSE(IsScalarFunction(id)) << id;
  // External ids must run per trial, but id 0 need not.
  for (int32_t id : {-1, 7, 41, 61, 150, 499, 501, 605, 801, 904, 1001, 1204}) EXPECT_TRUE(MustRunPerTrial(id)) << id;
  for (int32_t id : {0, 1, 16, 21, 34, 51, 521, 606, 701, 808, 902, 1301, 1401})
    EXPECT_FALSE(MustRunPerTrial(id)) << id;
}

TEST(Catalogue, EveryIdReachesABodyOrIsRefused) {
  InterpreterContext context;
  FunctionLibrary library(&context);
  context.mode = 4;
  std::set<int16_t> ids;
  // Several names can share an id; the set calls each id once.
  for (const CatalogueRow& row : CatalogueTable()) ids.insert(row.id);
  TypedValue argument(&context);
  argument.SetReal(1);
  std::vector<const TypedValue*> arguments(8, &argument);
  int32_t implemented = 0;
  for (int16_t id : ids) {
    TypedValue result(&context);
    // Clears what the previous id left behind; otherwise its first error could be taken for this
    // one's.
    ResetFirstError(&context);
    context.errorCount = 0;
    // FALSE and TRUE count as implemented even when no body is found for them.
    const bool hasBody = FindFunctionBody(id) != nullptr || id == kFnFalse || id == kFnTrue;
    if (id == kFnRand || id == kFnRandBetween) continue;  // need the sampler: their own tests
    library.CallFunction(id, hasBody ? 1 : 0, arguments.data(), 0, result);
    if (hasBody) {
      ++implemented;
      // Only the unsupported-function error is ruled out: a body may still object to receiving a
      // single argument of 1.
      EXPECT_NE(context.firstErrorCode, kInterpUnsupportedSheetFunction) << id;
    } else {
      EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedSheetFunction) << id;
      EXPECT_EQ(result.kind(), kKindError) << id;
      EXPECT_EQ(result.real(), kErrorNA) << id;
    }
  }
  // Guards against a run in which nearly every id was refused and the loop proved little.
  EXPECT_GT(implemented, 1);
}

}  // namespace
