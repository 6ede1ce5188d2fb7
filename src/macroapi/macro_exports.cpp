// The Solv* exports: each gathers its VARIANT arguments in declaration order and hands them to the
// body of its family.
#include "macroapi/macro_exports.h"

#include "macroapi/model_definition.h"
#include "macroapi/model_edits.h"
#include "macroapi/model_load.h"
#include "macroapi/model_options.h"
#include "macroapi/model_queries.h"
#include "macroapi/model_save.h"
#include "macroapi/option_protocols.h"
#include "macroapi/result_messages.h"
#include "macroapi/solve_finish.h"

using namespace Ambrel::Macro;

extern "C" {

// No exception handling surrounds the call, unlike in SolvResultMessage below: what an exception
// from the body becomes is decided in the body, not in these exports.
int32_t WINAPI SolvIntOptions(VARIANT maxSubproblems, VARIANT maxIntegerSols, VARIANT intTolerance, VARIANT intCutoff, VARIANT solveWithout, VARIANT useDual, VARIANT probingFeasibility, VARIANT boundsImprovement, VARIANT optimalityFixing, VARIANT reserved, VARIANT usePrimalHeuristic, VARIANT maxGomoryCuts, VARIANT gomoryPasses, VARIANT maxKnapsackCuts, VARIANT knapsackPasses, VARIANT maxRootCutPasses, VARIANT maxTreeCutPasses, VARIANT strongBranching, VARIANT liftAndCoverCuts, VARIANT roundingCuts, VARIANT knapsackCuts, VARIANT gomoryCuts, VARIANT probingCuts, VARIANT oddHoleCuts, VARIANT cliqueCuts, VARIANT roundingHeur, VARIANT localHeur, VARIANT flowCoverCuts, VARIANT mirCuts, VARIANT twoMirCuts, VARIANT redSplitCuts, VARIANT sOSCuts) {
  // All 32 parameters have one type, so the compiler cannot notice two of them swapped here; the
  // position in this array is all that tells the body which option a value belongs to. reserved
  // must keep index 9, so that usePrimalHeuristic stays at 10 and sOSCuts at 31. The elements are
  // plain structure copies: a text or object in them still belongs to the caller, so nothing is
  // cleared here.
  const VARIANT arguments[] = {maxSubproblems, maxIntegerSols, intTolerance, intCutoff, solveWithout, useDual, probingFeasibility, boundsImprovement, optimalityFixing, reserved, usePrimalHeuristic, maxGomoryCuts, gomoryPasses, maxKnapsackCuts, knapsackPasses, maxRootCutPasses, maxTreeCutPasses, strongBranching, liftAndCoverCuts, roundingCuts, knapsackCuts, gomoryCuts, probingCuts, oddHoleCuts, cliqueCuts, roundingHeur, localHeur, flowCoverCuts, mirCuts, twoMirCuts, redSplitCuts, sOSCuts};
  return RunOptionSetter(IntFamily(), arguments);
}

VARIANT WINAPI SolvIntGet(VARIANT itemNumber, VARIANT sheetName) {
  // The getter is given the same IntFamily() as the setter above, so a change to that family
  // reaches both exports. The other option pairs below are tied together in the same way.
  return RunOptionGetter(IntFamily(), itemNumber, sheetName);
}

int32_t WINAPI SolvLimOptions(VARIANT maxSubproblems, VARIANT maxFeasibleSols, VARIANT tolerance, VARIANT maxTimeNoImp, VARIANT solveWithout) {
  // solveWithout is index 4 here as in SolvIntOptions, but index 3 is maxTimeNoImp where that
  // export has intCutoff, so an array laid out for one family does not fit the other.
  const VARIANT arguments[] = {maxSubproblems, maxFeasibleSols, tolerance, maxTimeNoImp, solveWithout};
  return RunOptionSetter(LimFamily(), arguments);
}

VARIANT WINAPI SolvLimGet(VARIANT itemNumber, VARIANT sheetName) {
  return RunOptionGetter(LimFamily(), itemNumber, sheetName);
}

int32_t WINAPI SolvGRGOptions(VARIANT maxTime, VARIANT iterations, VARIANT precision, VARIANT convergence, VARIANT populationSize, VARIANT randomSeed, VARIANT stepThru, VARIANT scaling, VARIANT assumeNonNeg, VARIANT bypassReports, VARIANT recognizeLinear, VARIANT multiStart, VARIANT topoSearch, VARIANT requireBounds, VARIANT estimates, VARIANT derivatives, VARIANT searchOption) {
  // populationSize and randomSeed are indexes 4 and 5. SolvEVOptions puts mutationRate between
  // them, which moves its randomSeed to 6, so the two lists part there although they start alike.
  const VARIANT arguments[] = {maxTime, iterations, precision, convergence, populationSize, randomSeed, stepThru, scaling, assumeNonNeg, bypassReports, recognizeLinear, multiStart, topoSearch, requireBounds, estimates, derivatives, searchOption};
  return RunOptionSetter(GrgFamily(), arguments);
}

VARIANT WINAPI SolvGRGGet(VARIANT itemNumber, VARIANT sheetName) {
  return RunOptionGetter(GrgFamily(), itemNumber, sheetName);
}

int32_t WINAPI SolvEVOptions(VARIANT maxTime, VARIANT iterations, VARIANT precision, VARIANT convergence, VARIANT populationSize, VARIANT mutationRate, VARIANT randomSeed, VARIANT requireBounds, VARIANT stepThru, VARIANT scaling, VARIANT assumeNonNeg, VARIANT bypassReports, VARIANT localSearch, VARIANT fixNonSmooth) {
  // requireBounds stands before stepThru, at 7 and 8; in SolvGRGOptions it comes after it, at 13
  // against 6.
  const VARIANT arguments[] = {maxTime, iterations, precision, convergence, populationSize, mutationRate, randomSeed, requireBounds, stepThru, scaling, assumeNonNeg, bypassReports, localSearch, fixNonSmooth};
  return RunOptionSetter(EvFamily(), arguments);
}

VARIANT WINAPI SolvEVGet(VARIANT itemNumber, VARIANT sheetName) {
  return RunOptionGetter(EvFamily(), itemNumber, sheetName);
}

int32_t WINAPI SolvLPOptions(VARIANT maxTime, VARIANT iterations, VARIANT precision, VARIANT pivotTol, VARIANT reducedTol, VARIANT stepThru, VARIANT scaling, VARIANT assumeNonNeg, VARIANT bypassReports, VARIANT derivatives, VARIANT primalTolerance, VARIANT dualTolerance, VARIANT preSolve) {
  // Index 3 is pivotTol, where the two lists above carry convergence. Thirteen elements, so
  // preSolve is index 12.
  const VARIANT arguments[] = {maxTime, iterations, precision, pivotTol, reducedTol, stepThru, scaling, assumeNonNeg, bypassReports, derivatives, primalTolerance, dualTolerance, preSolve};
  return RunOptionSetter(LpFamily(), arguments);
}

VARIANT WINAPI SolvLPGet(VARIANT itemNumber, VARIANT sheetName) {
  return RunOptionGetter(LpFamily(), itemNumber, sheetName);
}

int32_t WINAPI SolvIGOptions(VARIANT maxTime, VARIANT iterations, VARIANT accuracy, VARIANT resolution, VARIANT maxTimeNoImp, VARIANT stepThru, VARIANT assumeNonNeg, VARIANT bypassReports, VARIANT absRelStop, VARIANT assumeStationary, VARIANT method, VARIANT secondOrder, VARIANT lPTest, VARIANT lPPhaseII, VARIANT scaling) {
  // scaling comes last, at index 14, not beside stepThru as in SolvLPOptions; an option inserted
  // before it would shift its index.
  const VARIANT arguments[] = {maxTime, iterations, accuracy, resolution, maxTimeNoImp, stepThru, assumeNonNeg, bypassReports, absRelStop, assumeStationary, method, secondOrder, lPTest, lPPhaseII, scaling};
  return RunOptionSetter(IgFamily(), arguments);
}

VARIANT WINAPI SolvIGGet(VARIANT itemNumber, VARIANT sheetName) {
  return RunOptionGetter(IgFamily(), itemNumber, sheetName);
}

int32_t WINAPI SolvSOCPOptions(VARIANT maxTime, VARIANT iterations, VARIANT scaling, VARIANT gapTolerance, VARIANT feasibilityTolerance, VARIANT stepSizeFactor, VARIANT stepThru, VARIANT assumeNonNeg, VARIANT bypassReports, VARIANT searchDirection, VARIANT powerIndex) {
  // scaling is index 2 here, ahead of gapTolerance at 3, so only maxTime and iterations share
  // their places with the other engine lists.
  const VARIANT arguments[] = {maxTime, iterations, scaling, gapTolerance, feasibilityTolerance, stepSizeFactor, stepThru, assumeNonNeg, bypassReports, searchDirection, powerIndex};
  return RunOptionSetter(SocpFamily(), arguments);
}

VARIANT WINAPI SolvSOCPGet(VARIANT itemNumber, VARIANT sheetName) {
  return RunOptionGetter(SocpFamily(), itemNumber, sheetName);
}

int32_t WINAPI SolvOptions(VARIANT maxTime, VARIANT iterations, VARIANT precision, VARIANT assumeLinear, VARIANT stepThru, VARIANT estimates, VARIANT derivatives, VARIANT searchOption, VARIANT intTolerance, VARIANT scaling, VARIANT convergence, VARIANT assumeNonNeg, VARIANT intCutoff, VARIANT bypassReports, VARIANT pivotTol, VARIANT reducedTol, VARIANT lPPrecision, VARIANT solutionTolerance, VARIANT reserved) {
  // Nineteen elements, from maxTime at 0 to reserved at 18. intTolerance and intCutoff are indexes
  // 8 and 12 here, but 2 and 3 in SolvIntOptions.
  const VARIANT arguments[] = {maxTime, iterations, precision, assumeLinear, stepThru, estimates, derivatives, searchOption, intTolerance, scaling, convergence, assumeNonNeg, intCutoff, bypassReports, pivotTol, reducedTol, lPPrecision, solutionTolerance, reserved};
  // No family is passed, as this export has a body of its own. Its engine selection goes through a
  // function that model_definition.cpp registers, which calls RunSolvOK with only the engine
  // argument present, so the rules of SolvOK hold for it too.
  return RunGeneralOptions(arguments);
}

// This getter and the next three have a body each instead of a family, so a change to
// RunOptionGetter's arguments does not touch these calls.
VARIANT WINAPI SolvGet(VARIANT itemNumber, VARIANT sheetName) { return RunSolvGet(itemNumber, sheetName); }

VARIANT WINAPI SolvOKGet(VARIANT itemNumber, VARIANT sheetName) { return RunSolvOKGet(itemNumber, sheetName); }

VARIANT WINAPI SolvModelGet(VARIANT itemNumber, VARIANT sheetName) { return RunSolvModelGet(itemNumber, sheetName); }

VARIANT WINAPI SolvSizeGet(VARIANT itemNumber, VARIANT sheetName) { return RunSolvSizeGet(itemNumber, sheetName); }

int32_t WINAPI SolvAdd(VARIANT cellRef, VARIANT relation, VARIANT formulaText, VARIANT comment, VARIANT report) {
  const VARIANT arguments[] = {cellRef, relation, formulaText, comment, report};
  return RunSolvAdd(arguments);
}

int32_t WINAPI SolvChange(VARIANT cellRef, VARIANT relation, VARIANT formulaText, VARIANT comment, VARIANT report) {
  // Laid out exactly as in SolvAdd; only the body called tells the two apart, so a parameter added
  // to one list does not reach the other by itself.
  const VARIANT arguments[] = {cellRef, relation, formulaText, comment, report};
  return RunSolvChange(arguments);
}

int32_t WINAPI SolvDelete(VARIANT cellRef, VARIANT relation, VARIANT formulaText) {
  // Only indexes 0 to 2 exist: comment and report, at 3 and 4 in SolvAdd, have no element here.
  const VARIANT arguments[] = {cellRef, relation, formulaText};
  return RunSolvDelete(arguments);
}

int32_t WINAPI SolvOK(VARIANT setCell, VARIANT maxMinVal, VARIANT valueOf, VARIANT byChange, VARIANT engine, VARIANT engineDesc) {
  // The order must match enum Arg in model_definition.cpp, from kSetCell = 0 to kEngineDesc = 5,
  // because DefineModel picks arguments by those constants. RunSolvOK receives a bare pointer and
  // copies kArgCount = 6 elements from it, so a shorter array would be read past its end.
  const VARIANT arguments[] = {setCell, maxMinVal, valueOf, byChange, engine, engineDesc};
  // Conversions in place work on the copies RunSolvOK makes, so neither this array nor the
  // caller's values change.
  return RunSolvOK(arguments);
}

int32_t WINAPI SolvOKDialog(VARIANT setCell, VARIANT maxMinVal, VARIANT valueOf, VARIANT byChange, VARIANT engine, VARIANT engineDesc) {
  // The same six in the same order as for SolvOK, because RunSolvOKDialog hands the array on
  // unchanged to RunSolvOK before it opens the dialog.
  const VARIANT arguments[] = {setCell, maxMinVal, valueOf, byChange, engine, engineDesc};
  return RunSolvOKDialog(arguments);
}

VARIANT WINAPI SolvSolve(VARIANT userFinish, VARIANT showRef) {
  const VARIANT arguments[] = {userFinish, showRef};
  return RunSolvSolve(arguments);
}

int32_t WINAPI SolvFinish(VARIANT keepFinal, VARIANT reportArray, VARIANT outlineReports, VARIANT reportDesc) {
  const VARIANT arguments[] = {keepFinal, reportArray, outlineReports, reportDesc};
  return RunSolvFinish(arguments);
}

int32_t WINAPI SolvFinishDialog(VARIANT keepFinal, VARIANT reportArray, VARIANT outlineReports, VARIANT reportDesc) {
  // Must stay in step with the array in SolvFinish: keepFinal 0, reportArray 1, outlineReports 2,
  // reportDesc 3.
  const VARIANT arguments[] = {keepFinal, reportArray, outlineReports, reportDesc};
  return RunSolvFinishDialog(arguments);
}

int32_t WINAPI SolvModel(VARIANT checkFor, VARIANT solveTransformed, VARIANT showTransformations, VARIANT showExceptions, VARIANT desiredModel, VARIANT diagnosis, VARIANT engines, VARIANT reqSmooth, VARIANT fastSetup, VARIANT sparse, VARIANT activeOnly, VARIANT interactive, VARIANT interpreter, VARIANT useZymFunctions) {
  // Fourteen elements, checkFor at 0 to useZymFunctions at 13.
  const VARIANT arguments[] = {checkFor, solveTransformed, showTransformations, showExceptions, desiredModel, diagnosis, engines, reqSmooth, fastSetup, sparse, activeOnly, interactive, interpreter, useZymFunctions};
  return RunSolvModel(arguments);
}

int32_t WINAPI SolvModelCheck(VARIANT transformed) {
  // A single argument still goes as an array, so the body takes its input in the same form as its
  // neighbours.
  const VARIANT arguments[] = {transformed};
  return RunSolvModelCheck(arguments);
}

int32_t WINAPI SolvReset() { return RunSolvReset(); }

int32_t WINAPI SolvSave(VARIANT saveArea, VARIANT format, VARIANT modelName) {
  const VARIANT arguments[] = {saveArea, format, modelName};
  return RunSolvSave(arguments);
}

int32_t WINAPI SolvLoad(VARIANT loadArea, VARIANT merge, VARIANT format, VARIANT modelName) {
  // merge takes index 1, so format and modelName are 2 and 3 here, against 1 and 2 in SolvSave.
  const VARIANT arguments[] = {loadArea, merge, format, modelName};
  return RunSolvLoad(arguments);
}

BSTR WINAPI SolvResultMessage() {
  try {
    // The local string must outlive the next statement, which copies from its buffer.
    const CString message = GetSolveResultMessage();
    // The length is in characters without the terminator, which SysAllocStringLen adds itself. An
    // empty message gives an empty BSTR, not null; null comes back when the allocation fails.
    return SysAllocStringLen(message.GetString(), static_cast<UINT>(message.GetLength()));
  } catch (...) {
    // No C++ exception may leave through this C interface, since the caller may not be C++; a
    // failure becomes null.
    return nullptr;
  }
}

}  // extern "C"
