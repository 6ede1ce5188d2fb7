// Parameter collections and the public-name map, without a spreadsheet.
#include <gtest/gtest.h>

#include "modelformat/engine_param_names.h"
#include "modelformat/engine_params.h"

namespace {

TEST(EngineParams, PlatformTagsKeepOneRowWithTheLastLimits) {
  const EngineParamEntry rows[] = {
      {"@SDK\0param_deriv\0Derivatives\0", 0, 1, 3, 1},
      {"@QVK\0param_deriv\0Derivatives\0", 0, 1, 2, 2},
      {"", 0, 0, 0, 0},
  };
  CEngineParamCollection params;
  params.Load(rows, false);
  ASSERT_EQ(params.Params().size(), 1u);
  const CEngineParam* p = params.FindByName(L"derivatives");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_maximum, 2);
  EXPECT_EQ(p->m_default, 2);
  EXPECT_EQ(p->m_value, 2);
  EXPECT_EQ(p->m_key, L"Derivatives");
  EXPECT_EQ(p->m_aliases.size(), 2u);
  EXPECT_EQ(params.FindByName(L"PARAM_DERIV"), p);
}

TEST(EngineParams, NamesFindAnyCaseButTheMapAlsoIgnoresSpaces) {
  CEngineParamCollection params;
  params.Load(nullptr, true);
  EXPECT_NE(params.FindByName(L"mAxTiMe"), nullptr);
  EXPECT_EQ(params.FindByName(L"Max Time"), nullptr);
  EXPECT_STREQ(CMapParamNameToExcelName::Instance().Lookup(L"Max Time"), L"solver_tim");
  EXPECT_STREQ(FindParamKey(L"Standard LP/Quadratic", L"MaxIntegerSols"), L"solver_mip");
  EXPECT_EQ(FindParamKey(L"", L"Nothing"), nullptr);
  const CEngineParam* both = params.FindByName(L"MaxFeasibleSols");
  ASSERT_NE(both, nullptr);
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

}  // namespace
