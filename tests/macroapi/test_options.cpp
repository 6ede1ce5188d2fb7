// The option setters and getters through the exports: every family's options round-trip, the key
// rules (no limit, deletion by the empty text, scaled options), the check orders and failure
// numbers, rounding and bounds, absent arguments, and the getters' error values.
#include <cmath>

#include "macroapi_fixture.h"

using namespace macrotest;

namespace {

struct Family {
  const char* setter;
  const char* getter;
  int count;
};
const Family kInt{"SolvIntOptions", "SolvIntGet", 32};
const Family kLim{"SolvLimOptions", "SolvLimGet", 5};
const Family kGrg{"SolvGRGOptions", "SolvGRGGet", 17};
const Family kEv{"SolvEVOptions", "SolvEVGet", 14};
const Family kLp{"SolvLPOptions", "SolvLPGet", 13};
const Family kIg{"SolvIGOptions", "SolvIGGet", 15};
const Family kSocp{"SolvSOCPOptions", "SolvSOCPGet", 11};

class Options : public MacroApiTest {
 protected:
  // The getter's answer for an item of the active sheet.
  Result Read(const Family& f, int item) { return Result(Get(f.getter, V(item), V())); }
};

TEST_F(Options, EveryArgumentOmittedWritesNothing) {
  for (const Family& f : {kInt, kLim, kGrg, kEv, kLp, kIg, kSocp}) {
    EXPECT_EQ(Set(f.setter, f.count, {}), 0) << f.setter;
  }
  EXPECT_EQ(Set("SolvOptions", 19, {}), 0);
  // #N/A from a cell counts as omitted, empty and null values too.
  VARIANT empty;
  VariantInit(&empty);
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_NULL;
  EXPECT_EQ(Set("SolvGRGOptions", 17, {VNa(), empty, null}), 0);
  EXPECT_TRUE(Names().empty());
}

// One option of each family set and read back: (family, argument, value given, item, what the
// getter answers, the stored text).
struct RoundTrip {
  Family family;
  int argument;
  double given;
  int item;
  VARTYPE type;
  double answer;
  const wchar_t* name;
  const wchar_t* stored;
};

TEST_F(Options, EachFamilyRoundTripsThroughItsGetter) {
  const RoundTrip cases[] = {
      {kInt, 1, 500, 1, VT_INT, 500, L"solver_nod", L"=500"},
      {kInt, 4, -3.5, 4, VT_R8, -3.5, L"solver_kiv", L"=-3.5"},
      {kInt, 6, 1, 10, VT_BOOL, -1, L"solver_dua", L"=1"},  // item 10 reads UseDual
      {kInt, 7, 1, 6, VT_BOOL, -1, L"solver_pro", L"=1"},
      {kInt, 12, -1, 11, VT_INT, -1, L"solver_gct", L"=-1"},
      {kInt, 32, 2, 31, VT_BOOL, 0, L"coin_sos", L"=2"},  // 2 is stored and reads as off
      {kLim, 4, 30, 4, VT_INT, 30, L"solver_mni", L"=30"},
      {kLim, 3, 0.25, 3, VT_R8, 0.25, L"solver_tol", L"=0.25"},
      {kGrg, 5, 80, 13, VT_INT, 80, L"solver_ssz", L"=80"},
      {kGrg, 16, 2, 11, VT_INT, 2, L"solver_drv", L"=2"},
      {kGrg, 14, 1, 17, VT_BOOL, -1, L"solver_rbv", L"=1"},
      {kEv, 6, 0.075, 6, VT_R8, 0.075, L"solver_mrt", L"=0.075"},
      {kEv, 13, 4, 13, VT_INT, 4, L"solver_loc", L"=4"},
      {kLp, 11, 1e-7, 11, VT_R8, 1e-7, L"coin_primaltol", L"=0.0000001"},
      {kLp, 13, 1, 13, VT_BOOL, -1, L"coin_presolve1", L"=1"},
      {kIg, 4, 5, 4, VT_R8, 5, L"solver_res", L"=0.05"},  // stored / 100, read * 100
      {kIg, 11, 2, 11, VT_INT, 2, L"solver_met", L"=2"},
      {kSocp, 10, 1, 10, VT_INT, 1, L"solver_ipd", L"=0"},  // stored - 1, read + 1
      {kSocp, 10, 4, 10, VT_INT, 4, L"solver_ipd", L"=3"},
      {kSocp, 6, 0.9, 6, VT_R8, 0.9, L"solver_ips", L"=0.9"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(std::string(c.family.setter) + " argument " + std::to_string(c.argument));
    ASSERT_EQ(SetAt(c.family.setter, c.family.count, {{c.argument, V(c.given)}}), 0);
    EXPECT_EQ(NameText(c.name), std::wstring(c.stored));
    Result r = Read(c.family, c.item);
    ASSERT_EQ(r->vt, c.type) << Narrow(r.Describe());
    if (c.type == VT_INT) {
      EXPECT_EQ(r->intVal, static_cast<int>(c.answer));
    }
    if (c.type == VT_R8) {
      EXPECT_NEAR(r->dblVal, c.answer, 1e-12 * std::fabs(c.answer));
    }
    if (c.type == VT_BOOL) {
      EXPECT_EQ(r->boolVal, static_cast<VARIANT_BOOL>(c.answer));
    }
  }
}

TEST_F(Options, EveryItemOfEveryFamilyReadsWhatItsArgumentWrote) {
  // Each argument of each family given a value inside its range that tells the options apart;
  // every getter item then answers the value of the argument that writes its name.
  struct Row {
    Family family;
    int items;
  };
  for (const Row& row : {Row{kInt, 31}, Row{kLim, 5}, Row{kGrg, 17}, Row{kEv, 14}, Row{kLp, 13}, Row{kIg, 14}, Row{kSocp, 11}}) {
    SCOPED_TRACE(row.family.setter);
    ClearNames();
    for (int item = 1; item <= row.items; ++item) {
      Result r = Read(row.family, item);
      // Nothing written yet: a missing name is an error value, never a default.
      EXPECT_EQ(r->vt, VT_ERROR) << item;
    }
    std::vector<VARIANT> all(static_cast<size_t>(row.family.count), V(1));
    ASSERT_EQ(Set(row.family.setter, row.family.count, all), 0);
    for (int item = 1; item <= row.items; ++item) {
      Result r = Read(row.family, item);
      EXPECT_NE(r->vt, VT_ERROR) << item << " " << Narrow(r.Describe());
      const bool one = (r->vt == VT_INT && r->intVal == 1) || (r->vt == VT_R8 && r->dblVal == 1) ||
                       (r->vt == VT_BOOL && r->boolVal == VARIANT_TRUE);
      EXPECT_TRUE(one) << item << " " << Narrow(r.Describe());
    }
    Result beyond = Read(row.family, row.items + 1);
    EXPECT_EQ(beyond->vt, VT_ERROR);
    EXPECT_EQ(beyond->scode, E_INVALIDARG);
    Result zero = Read(row.family, 0);
    EXPECT_EQ(zero->scode, E_INVALIDARG);
  }
}

TEST_F(Options, ZeroAndTheEmptyTextAreNoLimit) {
  for (const auto& [setter, count, argument, name] :
       {std::tuple{"SolvIntOptions", 32, 1, L"solver_nod"}, std::tuple{"SolvIntOptions", 32, 2, L"solver_mip"},
        std::tuple{"SolvGRGOptions", 17, 1, L"solver_tim"}, std::tuple{"SolvLPOptions", 13, 2, L"solver_itr"}}) {
    Text empty(L"");
    ASSERT_EQ(SetAt(setter, count, {{argument, V(0)}}), 0);
    EXPECT_EQ(NameText(name), L"=2147483647");
    Name(name, L"=5");
    ASSERT_EQ(SetAt(setter, count, {{argument, empty}}), 0);
    EXPECT_EQ(NameText(name), L"=2147483647");
  }
  Result r(Get("SolvGRGGet", V(1), V()));
  ASSERT_EQ(r->vt, VT_INT);
  EXPECT_EQ(r->intVal, 2147483647);
  // Not for the other counts: 0 is stored as 0, and MaxTimeNoImp refuses it.
  EXPECT_EQ(SetAt("SolvGRGOptions", 17, {{5, V(0)}, {6, V(0)}}), 0);
  EXPECT_EQ(NameText(L"solver_ssz"), L"=0");
  EXPECT_EQ(NameText(L"solver_rsd"), L"=0");
  EXPECT_EQ(SetAt("SolvLimOptions", 5, {{4, V(0)}}), 3);
  // An empty text for any other option is refused.
  Text empty(L"");
  EXPECT_EQ(SetAt("SolvLPOptions", 13, {{3, empty}}), 3);
}

TEST_F(Options, TheEmptyTextDeletesCutoffAndSeed) {
  ASSERT_EQ(SetAt("SolvIntOptions", 32, {{4, V(1e30)}}), 0);
  ASSERT_EQ(SetAt("SolvEVOptions", 14, {{7, V(99)}}), 0);
  Text empty(L"");
  EXPECT_EQ(SetAt("SolvIntOptions", 32, {{4, empty}}), 0);
  EXPECT_EQ(SetAt("SolvGRGOptions", 17, {{6, empty}}), 0);
  EXPECT_EQ(NameText(L"solver_kiv"), L"(none)");
  EXPECT_EQ(NameText(L"solver_rsd"), L"(none)");
  // Deleting what is not there still counts as accepted.
  EXPECT_EQ(SetAt("SolvOptions", 19, {{13, empty}}), 0);
  // SolvIntGet item 4 alone answers a missing name with E_INVALIDARG.
  Result cutoff(Get("SolvIntGet", V(4), V()));
  EXPECT_EQ(cutoff->scode, E_INVALIDARG);
  Result seed(Get("SolvGRGGet", V(14), V()));
  EXPECT_EQ(seed->scode, E_NOINTERFACE);
  Result evSeed(Get("SolvEVGet", V(12), V()));
  EXPECT_EQ(evSeed->scode, E_NOINTERFACE);
}

TEST_F(Options, ConversionRoundsHalvesToEvenAndRefusesWhatIsNoNumber) {
  // (value, stored) for an integer option: VARIANT conversion rounds halves to even.
  for (const auto& [given, stored] : {std::pair{1.5, L"=2"}, std::pair{2.5, L"=2"}, std::pair{0.4, L"=0"}}) {
    ASSERT_EQ(SetAt("SolvLPOptions", 13, {{7, V(given)}}), 0) << given;
    EXPECT_EQ(NameText(L"solver_scl"), std::wstring(stored)) << given;
  }
  ASSERT_EQ(SetAt("SolvLPOptions", 13, {{10, VBool(true)}}), 0);  // True is 1
  EXPECT_EQ(NameText(L"solver_drv"), L"=1");
  ASSERT_EQ(SetAt("SolvLPOptions", 13, {{6, VBool(false)}}), 0);
  EXPECT_EQ(NameText(L"solver_sho"), L"=0");
  Text number(L"3");
  ASSERT_EQ(SetAt("SolvIntOptions", 32, {{13, number}}), 0);
  EXPECT_EQ(NameText(L"solver_gop"), L"=3");
  // Beyond 32 bits, a text that is no number, an array: refused whatever the range.
  Text word(L"many");
  EXPECT_EQ(SetAt("SolvIntOptions", 32, {{1, V(3e9)}}), 1);
  EXPECT_EQ(SetAt("SolvIntOptions", 32, {{2, word}}), 2);
  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_VARIANT;
  array.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  EXPECT_EQ(SetAt("SolvIntOptions", 32, {{3, array}}), 3);
  VariantClear(&array);
  // Argument 10 of SolvIntOptions may be anything.
  EXPECT_EQ(SetAt("SolvIntOptions", 32, {{10, word}}), 0);
}

TEST_F(Options, CheckOrderDecidesFailureNumbersAndARefusalWritesNothing) {
  // (family, arguments given, result, names written, names not written): a refused call writes none
  // of the options checked before the refusal either.
  struct Case {
    Family family;
    std::map<int, double> given;
    int32_t result;
    std::vector<const wchar_t*> written;
    std::vector<const wchar_t*> unwritten;
  };
  const Case cases[] = {
      {kInt, {{1, 10}, {11, 3}, {12, 5}}, 11, {}, {L"solver_nod", L"solver_gct"}},
      {kLim, {{1, 5}, {2, 6}, {3, 2}, {4, 7}, {5, 1}}, 4, {}, {L"solver_nod", L"solver_mip", L"solver_mni", L"solver_tol", L"solver_rlx"}},
      {kLim, {{3, 0.5}, {4, 0}}, 3, {}, {L"solver_tol", L"solver_mni"}},
      {kGrg, {{1, 10}, {9, 5}, {10, 1}, {14, 1}, {15, 1}}, 13, {}, {L"solver_tim", L"solver_rep", L"solver_rbv", L"solver_neg", L"solver_est"}},
      {kGrg, {{14, 3}}, 12, {}, {L"solver_rbv"}},
      {kGrg, {{13, 3}}, 12, {}, {}},
      {kGrg, {{17, 0}}, 15, {}, {}},
      {kGrg, {{16, 0}}, 15, {}, {}},
      {kGrg, {{15, 0}}, 14, {}, {}},
      {kEv, {{11, 1}, {12, 3}}, 11, {}, {L"solver_rep", L"solver_neg"}},
      {kEv, {{11, 3}, {12, 1}}, 12, {}, {L"solver_rep", L"solver_neg"}},
      {kEv, {{13, 5}}, 13, {}, {}},
      {kEv, {{13, 0}}, 13, {}, {}},
      {kLp, {{10, 0}}, 10, {}, {}},
      {kIg, {{4, 10000}}, 0, {L"solver_res"}, {}},
      {kIg, {{4, 10001}}, 4, {}, {}},
      {kIg, {{4, -1}}, 4, {}, {}},
      {kIg, {{11, 0}}, 11, {}, {}},
      {kIg, {{5, 0}}, 5, {}, {}},
      {kIg, {{15, 1}}, 0, {L"solver_scl"}, {}},
      {kSocp, {{10, 0}}, 10, {}, {}},
      {kSocp, {{10, 5}}, 10, {}, {}},
      {kSocp, {{11, 0}}, 0, {L"solver_ipi"}, {}},
      {kInt, {{12, -2}}, 12, {}, {}},
      {kInt, {{4, -1e31}}, 4, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family.setter) + " expecting " + std::to_string(c.result));
    ClearNames();
    std::map<int, VARIANT> given;
    for (const auto& [position, value] : c.given) given[position] = V(value);
    EXPECT_EQ(SetAt(c.family.setter, c.family.count, given), c.result);
    for (const wchar_t* name : c.written) EXPECT_NE(NameText(name), L"(none)") << Narrow(name);
    for (const wchar_t* name : c.unwritten) EXPECT_EQ(NameText(name), L"(none)") << Narrow(name);
  }
  // IG's Scaling is written, but the getter has no item for it.
  Result r(Get("SolvIGGet", V(15), V()));
  EXPECT_EQ(r->scode, E_INVALIDARG);
}

TEST_F(Options, GettersChooseTheSheetBeforeTheItem) {
  excel.CoreSheet(L"Other");
  Name(L"solver_tim", L"=77", L"Other");
  Text other(L"Other");
  Result r(Get("SolvGRGGet", V(1), other));
  ASSERT_EQ(r->vt, VT_INT);
  EXPECT_EQ(r->intVal, 77);
  Text nowhere(L"Nowhere");
  Result unknown(Get("SolvLPGet", V(99), nowhere));  // an unknown sheet wins over a bad item
  EXPECT_EQ(unknown->scode, E_NOINTERFACE);
  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_VARIANT;
  array.parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  Result notText(Get("SolvLPGet", V(1), array));
  ASSERT_EQ(notText->vt, VT_INT);
  EXPECT_EQ(notText->intVal, 2);
  Result grg(Get("SolvGRGGet", V(1), array));
  EXPECT_EQ(grg->vt, VT_ERROR);
  EXPECT_EQ(grg->scode, E_INVALIDARG);
  VariantClear(&array);
  // A text item number is converted; 2.5 goes to 2.
  Text item(L"1");
  Result byText(Get("SolvGRGGet", item, other));
  EXPECT_EQ(byText->intVal, 77);
  // A stored text that is no number reads 0 or false.
  Name(L"solver_sho", L"=\"yes\"");
  Result sw(Get("SolvLPGet", V(6), V()));
  EXPECT_EQ(sw->boolVal, VARIANT_FALSE);
}

TEST_F(Options, GeneralOptionsSelectTheEngineAndTakeThePercentTolerance) {
  Text empty(L"");
  Text word(L"five");
  EXPECT_EQ(SetAt("SolvOptions", 19, {{1, V(0)}, {9, V(5)}, {3, V(0.001)}, {17, V(0.01)}}), 0);
  EXPECT_EQ(NameText(L"solver_tim"), L"=2147483647");
  EXPECT_EQ(NameText(L"solver_tol"), L"=0.05");
  EXPECT_EQ(NameText(L"solver_pre"), L"=0.01");
  Result tol(Get("SolvGet", V(12), V()));
  EXPECT_EQ(tol->dblVal, 0.05);
  EXPECT_EQ(SetAt("SolvOptions", 19, {{9, V(150)}}), 9);
  // A refused call writes none of its options, those checked before the refusal included.
  EXPECT_EQ(SetAt("SolvOptions", 19, {{2, V(50)}, {9, word}}), 1);  // the conversion fails
  EXPECT_EQ(NameText(L"solver_itr"), L"(none)");
  EXPECT_EQ(SetAt("SolvOptions", 19, {{5, V(1)}, {6, V(0)}}), 6);
  EXPECT_EQ(NameText(L"solver_sho"), L"(none)");
  EXPECT_EQ(SetAt("SolvOptions", 19, {{4, V(1)}, {11, V(2)}}), 11);
  EXPECT_EQ(NameText(L"solver_lin"), L"(none)");
  EXPECT_EQ(NameText(L"solver_eng"), L"(none)");
  EXPECT_EQ(SetAt("SolvOptions", 19, {{13, V(-1e31)}}), 13);
  EXPECT_EQ(SetAt("SolvOptions", 19, {{1, V(-1)}}), 1);
  // Argument 4 selects the engine.
  EXPECT_EQ(SetAt("SolvOptions", 19, {{4, VBool(true)}}), 0);
  EXPECT_EQ(NameText(L"solver_lin"), L"=1");
  EXPECT_EQ(NameText(L"solver_eng"), L"=2");
  EXPECT_EQ(SetAt("SolvOptions", 19, {{4, V(0)}}), 0);
  EXPECT_EQ(NameText(L"solver_lin"), L"=2");
  EXPECT_EQ(NameText(L"solver_eng"), L"=1");
  EXPECT_EQ(SetAt("SolvOptions", 19, {{4, V(3)}}), 4);
  EXPECT_EQ(NameText(L"solver_eng"), L"=1");
  // Argument 19 is never looked at.
  VARIANT object;
  VariantInit(&object);
  object.vt = VT_DISPATCH;
  object.pdispVal = excel.Application();
  EXPECT_EQ(SetAt("SolvOptions", 19, {{19, object}}), 0);
}

}  // namespace
