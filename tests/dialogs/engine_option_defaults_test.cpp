// A missing option name means the same in an engine's options dialog and in the engine: on a sheet
// without option names, every field each built-in engine's dialog loads is compared with what the
// solve core's option callbacks hand that engine for the absent name.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "dialogs/options/option_fields.h"
#include "options_fixture.h"
#include "support/dialog_script.h"

namespace {

using optdlg::Narrow;
using testsupport::DialogScript;

// How an engine reads an option: an integer limit, a double option, feature bits or an integer
// item, each by the code the engines ask for.
enum class Road { kLimit, kDouble, kFeature, kInfo };

struct EngineRead {
  Road road;
  int32_t code;      // limit, double or item code; for kFeature the bit mask
  bool inverted = false;  // the item answers the opposite of the check box (reports wanted)
};

// The options the engines read through the callbacks, by hidden name. A radio group read from a
// feature mask: the bits set select the code (see RadioFromFeatures).
const std::map<std::wstring, EngineRead> kEngineReads = {
    {L"solver_itr", {Road::kLimit, 0}},        {L"solver_tim", {Road::kLimit, 1}},
    {L"solver_nod", {Road::kLimit, 2}},        {L"solver_mip", {Road::kLimit, 3}},
    {L"solver_ssz", {Road::kLimit, 4}},        {L"solver_mni", {Road::kLimit, 5}},
    {L"solver_rsd", {Road::kLimit, 6}},        {L"solver_pre", {Road::kDouble, 0}},
    {L"solver_tol", {Road::kDouble, 1}},       {L"solver_cvg", {Road::kDouble, 2}},
    {L"solver_mrt", {Road::kDouble, 3}},       {L"solver_kiv", {Road::kDouble, 8}},
    {L"solver_est", {Road::kFeature, 0x4}},    {L"solver_drv", {Road::kFeature, 0x2}},
    {L"solver_nwt", {Road::kFeature, 0x8}},    {L"solver_msl", {Road::kFeature, 0x40}},
    {L"solver_tms", {Road::kFeature, 0x80}},   {L"solver_rbv", {Road::kFeature, 0x400}},
    {L"solver_fns", {Road::kFeature, 0x800}},  {L"solver_lva", {Road::kFeature, 0x1000000}},
    {L"solver_loc", {Road::kFeature, 0x300}},  {L"solver_sho", {Road::kInfo, 12}},
    {L"solver_scl", {Road::kInfo, 13}},        {L"solver_rlx", {Road::kInfo, 14}},
    {L"solver_rep", {Road::kInfo, 15, true}},
};

// Fields whose names no built-in engine reads through the callbacks (the LP engine's cut, heuristic,
// presolve and tolerance settings), and the assume-non-negative box, which the core applies to the
// bounds of a read model only (no model here).
const std::set<std::wstring> kNotReadHere = {
    L"solver_neg",     L"coin_primaltol", L"coin_dualtol", L"coin_presolve1", L"coin_rootcuts", L"coin_treecuts",
    L"coin_strong",    L"coin_lift",      L"coin_round",   L"coin_knap",      L"coin_gom",      L"coin_prob",
    L"coin_odd",       L"coin_clq",       L"coin_heur1",   L"coin_heur2",     L"coin_flow",     L"coin_mir",
    L"coin_2mir",      L"coin_redsplit",  L"coin_sos",
};

// The local-search group's code from the feature bits 0x300: none 1, 0x100 2, 0x200 3, both 4.
// The two-button groups: the bit selects the second button.
int RadioFromFeatures(int32_t features, int32_t mask) {
  if (mask == 0x300) return 1 + ((features & 0x300) >> 8);
  return (features & mask) ? 2 : 1;
}

class EngineOptionDefaults : public optdlg::OptionsModuleTest {
 protected:
  void SetUp() override {
    optdlg::OptionsModuleTest::SetUp();
    show = Proc<optdlg::ShowProc>("OptDlg_Show");
    member = Proc<optdlg::MemberProc>("OptDlg_Member");
    fieldInfo = Proc<optdlg::FieldInfoProc>("OptDlg_FieldInfo");
    receives = Proc<optdlg::EngineReceivesProc>("OptDlg_EngineReceives");
  }
  double Received(Road road, int32_t code) {
    double value = std::nan("");
    EXPECT_EQ(receives(static_cast<int32_t>(road), code, &value), 1);
    return value;
  }
  optdlg::ShowProc show = nullptr;
  optdlg::MemberProc member = nullptr;
  optdlg::FieldInfoProc fieldInfo = nullptr;
  optdlg::EngineReceivesProc receives = nullptr;
};

// The shown value against the engine's, field by field; every field is either read by the engine
// or listed as not read here.
TEST_F(EngineOptionDefaults, EachFieldShowsWhatTheEngineReceivesForAMissingName) {
  for (const wchar_t* file : {L"Norquil.DLL", L"Halvet.DLL", L"Tembrow.DLL"}) {
    SCOPED_TRACE(Narrow(file));
    int compared = 0;
    DialogScript script;
    script.Then([&] {
      const int32_t features = static_cast<int32_t>(Received(Road::kFeature, 0));
      wchar_t key[64] = {}, shown[128] = {};
      int32_t kind = 0, empty = 0;
      double scale = 1;
      for (int32_t i = 0; fieldInfo(file, i, key, 64, &kind, &empty, &scale) == 1; ++i) {
        SCOPED_TRACE(Narrow(key));
        ASSERT_EQ(member(file, i, shown, 128), 1);
        const std::wstring text = shown;
        const auto read = kEngineReads.find(key);
        if (read == kEngineReads.end()) {
          EXPECT_TRUE(kNotReadHere.count(key)) << "a field the engines' reads do not cover";
          continue;
        }
        ++compared;
        const EngineRead r = read->second;
        const double engine = r.road == Road::kFeature ? features : Received(r.road, r.code);
        switch (static_cast<OptionKind>(kind)) {
          case OptionKind::kCheck: {
            const bool on = r.road == Road::kFeature ? (features & r.code) != 0 : (engine != 0) != r.inverted;
            EXPECT_EQ(text, on ? L"1" : L"0");
            break;
          }
          case OptionKind::kRadio: {
            ASSERT_EQ(r.road, Road::kFeature);
            EXPECT_EQ(static_cast<int>(text.find(L'1')) + 1, RadioFromFeatures(features, r.code)) << Narrow(text);
            break;
          }
          case OptionKind::kDouble:
            EXPECT_NEAR(std::stod(text) / scale, engine, std::abs(engine) * 1e-12);
            break;
          case OptionKind::kInt: EXPECT_EQ(std::stod(text), engine); break;
          case OptionKind::kIntText:
            // An empty text: no limit (the engine's 0 or 2147483647), or no seed (0: a seed of its own).
            if (text.empty()) {
              if (static_cast<EmptyText>(empty) == EmptyText::kNoSeed) EXPECT_EQ(engine, 0);
              else EXPECT_TRUE(engine == 0 || engine == INT_MAX) << engine;
            } else {
              EXPECT_EQ(std::stod(text), engine);
            }
            break;
          case OptionKind::kDoubleText:
            // An empty cutoff: the engine's "no cutoff", a value at or beyond 1e30.
            if (text.empty()) EXPECT_GE(engine, 1e30);
            else EXPECT_EQ(std::stod(text), engine);
            break;
        }
      }
    });
    script.Click(L"Cancel");
    EXPECT_EQ(show(file), IDCANCEL);
    EXPECT_GT(compared, 0);
  }
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
