// The option-code table of the hidden names: code -> prefix and suffix of a sheet-level name
// ("solver_tim", "scen_value3", "robust_pen"). Codes outside 0 to 98 name nothing.
#pragma once

#include <cstdint>

enum OptionCode : int32_t {
  kOptTyp = 0, kOptOpt = 1, kOptAdj = 2, kOptNum = 3, kOptRel = 4, kOptLhs = 5, kOptRhs = 6, kOptVal = 7,
  kOptLin = 8, kOptSho = 9, kOptEst = 10, kOptDrv = 11, kOptNwt = 12, kOptScl = 13, kOptTim = 14, kOptItr = 15,
  kOptPre = 16, kOptTol = 17, kOptRep = 22, kOptSol = 23, kOptPiv = 24, kOptRed = 25, kOptCvg = 26,
  kOptNeg = 27, kOptKiv = 28, kOptRlx = 29, kOptNod = 30, kOptMip = 31, kOptSim = 32, kOptPro = 33,
  kOptOfx = 34, kOptReo = 35, kOptIbd = 36, kOptDua = 37, kOptDus = 38, kOptPhr = 39, kOptWbr = 40,
  kOptGct = 41, kOptGop = 42, kOptCct = 43, kOptCgt = 44, kOptLva = 45, kOptMsl = 46, kOptTms = 47,
  kOptSsz = 48, kOptMrt = 49, kOptXtc = 50, kOptRbv = 51, kOptMni = 52, kOptLoc = 53, kOptRsd = 54,
  kOptFns = 55, kOptStp = 56, kOptDrf = 57, kOptNtr = 59, kOptMtr = 60, kOptRdp = 61, kOptRsp = 62,
  kOptRtr = 63, kOptMod = 64, kOptMda = 65, kOptDia = 66, kOptSel = 67, kOptIrs = 68, kOptIfs = 69,
  kOptIsm = 71, kOptIao = 72, kOptRes = 73, kOptAcc = 74, kOptArs = 75, kOptSta = 76, kOptMet = 77,
  kOptSoc = 78, kOptLpt = 79, kOptLpp = 80, kOptVol = 86, kOptNso = 87, kOptEng = 88,
  kOptScenNum = 89, kOptScenChange = 90, kOptScenName = 91, kOptScenValue = 92, kOptScenWeight = 93,
  kOptRobustNum = 94, kOptRobustObj = 95, kOptRobustExp = 96, kOptRobustStd = 97, kOptRobustPen = 98,
};

inline constexpr int32_t kOptionCodeCount = 99;

// Narrow texts; "XXXXXX" for a code outside the table.
const char* OptionSuffix(int32_t code);
const char* OptionPrefix(int32_t code);
