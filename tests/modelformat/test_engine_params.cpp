// Parameter collections and the public-name map, without a spreadsheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "modelformat/engine_param_names.h"
#include "modelformat/engine_params.h"

namespace {

// Each row holds a list of names separated by zero characters, with a platform tag in front; the
// last three numbers are minimum, maximum and default. Two rows for the same parameter leave one
// entry, which has the second row's maximum 2 and default 2 instead of 3 and 1.
TEST(EngineParams, PlatformTagsKeepOneRowWithTheLastLimits) {
  const EngineParamEntry rows[] = {
      {"@SDK\0param_deriv\0Derivatives\0", 0, 1, 3, 1},
      {"@QVK\0param_deriv\0Derivatives\0", 0, 1, 2, 2},
      {"", 0, 0, 0, 0},
  };
  CEngineParamCollection params;
  // With false only the table's rows are loaded; with true the common parameters come before them.
  params.Load(rows, false);
  ASSERT_EQ(params.Params().size(), 1u);
  const CEngineParam* p = params.FindByName(L"derivatives");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_maximum, 2);
  EXPECT_EQ(p->m_default, 2);
  EXPECT_EQ(p->m_value, 2);
  // The key is the last name in the list. The tag is not counted as an alias, which leaves two.
  EXPECT_EQ(p->m_key, L"Derivatives");
  EXPECT_EQ(p->m_aliases.size(), 2u);
  EXPECT_EQ(params.FindByName(L"PARAM_DERIV"), p);
}

TEST(EngineParams, NamesFindAnyCaseButTheMapAlsoIgnoresSpaces) {
  CEngineParamCollection params;
  // Without a table, only the common parameters are loaded.
  params.Load(nullptr, true);
  EXPECT_NE(params.FindByName(L"mAxTiMe"), nullptr);
  EXPECT_EQ(params.FindByName(L"Max Time"), nullptr);
  EXPECT_STREQ(CMapParamNameToExcelName::Instance().Lookup(L"Max Time"), L"solver_tim");
  EXPECT_STREQ(FindParamKey(L"Standard LP/Quadratic", L"MaxIntegerSols"), L"solver_mip");
  EXPECT_EQ(FindParamKey(L"", L"Nothing"), nullptr);
  const CEngineParam* both = params.FindByName(L"MaxFeasibleSols");
  ASSERT_NE(both, nullptr);
  // Pointer equality shows that both names lead to one object, not to two equal copies.
  EXPECT_EQ(both, params.FindByName(L"param_miplim"));
  EXPECT_EQ(params.Params().size(), 45u);
}

TEST(EngineParams, ModelTableHasFifteenRows) {
  CEngineParamCollection params;
  params.LoadModelParams();
  EXPECT_EQ(params.Params().size(), 15u);
  const CEngineParam* p = params.FindByName(L"Interpreter");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_minimum, 1);
  EXPECT_EQ(p->m_maximum, 2);
}

// An engine library's table is gone once the library is released, which is before anyone asks the
// engine list for its parameters: the collection keeps what it needs of the rows.
TEST(EngineParams, RowsOfATableReleasedAfterLoadingStayReadable) {
  CEngineParamCollection params;
  {
    // The length is given because the text contains zero characters, at which a plain conversion
    // would stop.
    auto names = std::make_unique<std::string>(std::string("OwnLimit\0own_lim\0\0@SDK\0Other\0\0", 30));
    auto rows = std::make_unique<EngineParamEntry[]>(3);
    rows[0] = {names->data(), 0, 2, 9, 4};
    // The second list starts at 18: 8 letters and a zero, 7 letters and a zero, then the zero that
    // ends the first list.
    rows[1] = {names->data() + 18, 0, 0, 1, 0};
    rows[2] = {"", 0, 0, 0, 0};
    params.Load(rows.get(), true);
    // Overwriting the names while they are still allocated makes a kept pointer show up as wrong
    // text.
    std::fill(names->begin(), names->end(), 'x');  // what a released library leaves behind
  }
  CEngineParamCollection common;
  common.Load(nullptr, true);
  ASSERT_EQ(params.Params().size(), common.Params().size() + 1);  // the row of another platform is dropped
  const CEngineParam* own = params.FindByName(L"own_lim");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own, params.Params().back());
  EXPECT_EQ(own, params.FindByName(L"OWNLIMIT"));
  EXPECT_EQ(own->m_key, L"own_lim");
  EXPECT_EQ(own->m_minimum, 2);
  EXPECT_EQ(own->m_maximum, 9);
  EXPECT_EQ(own->m_default, 4);
  // The index is the position in the whole collection, so the first row of the engine's own
  // follows directly after the common ones.
  EXPECT_EQ(own->m_index, common.Params().size());
  for (size_t i = 0; i < common.Params().size(); ++i) EXPECT_EQ(params.Params()[i]->m_key, common.Params()[i]->m_key);
  EXPECT_EQ(params.FindByName(L"Other"), nullptr);
}

}  // namespace
