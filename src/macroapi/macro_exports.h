// The Solv* exports of the macro interface: every argument a VARIANT by value, as the macro
// language passes Variant arguments to a library; the result a 32-bit integer (setters, editors)
// or a VARIANT (getters, SolvSolve). The bodies are in option_protocols, model_queries, model_edits,
// model_definition, solve_finish, model_options, model_save and model_load.
#pragma once

#include <ole2.h>

#include <cstdint>

extern "C" {
// With WINAPI on 32-bit Windows the called function removes the arguments from the stack, so the
// caller's declaration must list every parameter: 32 VARIANTs of 16 bytes make 512 bytes, and a
// shorter list would leave the stack pointer wrong after the return. Adding or removing a
// parameter therefore breaks existing callers.
int32_t WINAPI SolvIntOptions(VARIANT maxSubproblems, VARIANT maxIntegerSols, VARIANT intTolerance, VARIANT intCutoff, VARIANT solveWithout, VARIANT useDual, VARIANT probingFeasibility, VARIANT boundsImprovement, VARIANT optimalityFixing, VARIANT reserved, VARIANT usePrimalHeuristic, VARIANT maxGomoryCuts, VARIANT gomoryPasses, VARIANT maxKnapsackCuts, VARIANT knapsackPasses, VARIANT maxRootCutPasses, VARIANT maxTreeCutPasses, VARIANT strongBranching, VARIANT liftAndCoverCuts, VARIANT roundingCuts, VARIANT knapsackCuts, VARIANT gomoryCuts, VARIANT probingCuts, VARIANT oddHoleCuts, VARIANT cliqueCuts, VARIANT roundingHeur, VARIANT localHeur, VARIANT flowCoverCuts, VARIANT mirCuts, VARIANT twoMirCuts, VARIANT redSplitCuts, VARIANT sOSCuts);
// An absent sheetName means the active sheet; otherwise it names a worksheet of the active
// workbook. An itemNumber that is no integer is answered with E_INVALIDARG as an error value. A
// text in the result belongs to the caller, who clears it.
VARIANT WINAPI SolvIntGet(VARIANT itemNumber, VARIANT sheetName);
// An omitted argument still arrives as a VARIANT, holding an error value, and the shared checks
// count it as absent, as they do an empty or null one. An absent option is accepted without a
// write.
int32_t WINAPI SolvLimOptions(VARIANT maxSubproblems, VARIANT maxFeasibleSols, VARIANT tolerance, VARIANT maxTimeNoImp, VARIANT solveWithout);
VARIANT WINAPI SolvLimGet(VARIANT itemNumber, VARIANT sheetName);
int32_t WINAPI SolvGRGOptions(VARIANT maxTime, VARIANT iterations, VARIANT precision, VARIANT convergence, VARIANT populationSize, VARIANT randomSeed, VARIANT stepThru, VARIANT scaling, VARIANT assumeNonNeg, VARIANT bypassReports, VARIANT recognizeLinear, VARIANT multiStart, VARIANT topoSearch, VARIANT requireBounds, VARIANT estimates, VARIANT derivatives, VARIANT searchOption);
VARIANT WINAPI SolvGRGGet(VARIANT itemNumber, VARIANT sheetName);
int32_t WINAPI SolvEVOptions(VARIANT maxTime, VARIANT iterations, VARIANT precision, VARIANT convergence, VARIANT populationSize, VARIANT mutationRate, VARIANT randomSeed, VARIANT requireBounds, VARIANT stepThru, VARIANT scaling, VARIANT assumeNonNeg, VARIANT bypassReports, VARIANT localSearch, VARIANT fixNonSmooth);
VARIANT WINAPI SolvEVGet(VARIANT itemNumber, VARIANT sheetName);
int32_t WINAPI SolvLPOptions(VARIANT maxTime, VARIANT iterations, VARIANT precision, VARIANT pivotTol, VARIANT reducedTol, VARIANT stepThru, VARIANT scaling, VARIANT assumeNonNeg, VARIANT bypassReports, VARIANT derivatives, VARIANT primalTolerance, VARIANT dualTolerance, VARIANT preSolve);
VARIANT WINAPI SolvLPGet(VARIANT itemNumber, VARIANT sheetName);
int32_t WINAPI SolvIGOptions(VARIANT maxTime, VARIANT iterations, VARIANT accuracy, VARIANT resolution, VARIANT maxTimeNoImp, VARIANT stepThru, VARIANT assumeNonNeg, VARIANT bypassReports, VARIANT absRelStop, VARIANT assumeStationary, VARIANT method, VARIANT secondOrder, VARIANT lPTest, VARIANT lPPhaseII, VARIANT scaling);
VARIANT WINAPI SolvIGGet(VARIANT itemNumber, VARIANT sheetName);
int32_t WINAPI SolvSOCPOptions(VARIANT maxTime, VARIANT iterations, VARIANT scaling, VARIANT gapTolerance, VARIANT feasibilityTolerance, VARIANT stepSizeFactor, VARIANT stepThru, VARIANT assumeNonNeg, VARIANT bypassReports, VARIANT searchDirection, VARIANT powerIndex);
VARIANT WINAPI SolvSOCPGet(VARIANT itemNumber, VARIANT sheetName);
// On 32-bit Windows the 19 arguments take 304 bytes, reserved included, so callers must declare
// that one as well.
int32_t WINAPI SolvOptions(VARIANT maxTime, VARIANT iterations, VARIANT precision, VARIANT assumeLinear, VARIANT stepThru, VARIANT estimates, VARIANT derivatives, VARIANT searchOption, VARIANT intTolerance, VARIANT scaling, VARIANT convergence, VARIANT assumeNonNeg, VARIANT intCutoff, VARIANT bypassReports, VARIANT pivotTol, VARIANT reducedTol, VARIANT lPPrecision, VARIANT solutionTolerance, VARIANT reserved);
// The signature is that of every other getter here, so a call to the wrong one still compiles and
// runs; only the name called decides what an itemNumber refers to.
VARIANT WINAPI SolvGet(VARIANT itemNumber, VARIANT sheetName);
VARIANT WINAPI SolvOKGet(VARIANT itemNumber, VARIANT sheetName);
VARIANT WINAPI SolvModelGet(VARIANT itemNumber, VARIANT sheetName);
VARIANT WINAPI SolvSizeGet(VARIANT itemNumber, VARIANT sheetName);
int32_t WINAPI SolvAdd(VARIANT cellRef, VARIANT relation, VARIANT formulaText, VARIANT comment, VARIANT report);
int32_t WINAPI SolvChange(VARIANT cellRef, VARIANT relation, VARIANT formulaText, VARIANT comment, VARIANT report);
int32_t WINAPI SolvDelete(VARIANT cellRef, VARIANT relation, VARIANT formulaText);
// Returns 0 when the model is written, 1 to 6 for the first argument refused, and kNamesRefused
// for other failures; a nonzero result leaves the model's names as they were. setCell must be one
// cell, and it and byChange must lie in the active sheet's workbook. maxMinVal takes 1 to 3,
// valueOf -1e30 to 1e30. Engines count from 1, and engine is not looked at when engineDesc is
// present. With setCell naming two cells and maxMinVal 9, the answer is 1.
int32_t WINAPI SolvOK(VARIANT setCell, VARIANT maxMinVal, VARIANT valueOf, VARIANT byChange, VARIANT engine, VARIANT engineDesc);
// Does not return until the dialog closes. The dialog opens only after SolvOK's work returned 0,
// so it follows a model already written, and cancelling it does not undo that write. The 0
// returned afterwards does not tell which button closed it; 1 stands for a refused setCell or for
// an exception around the dialog.
int32_t WINAPI SolvOKDialog(VARIANT setCell, VARIANT maxMinVal, VARIANT valueOf, VARIANT byChange, VARIANT engine, VARIANT engineDesc);
// The result is a VARIANT, not the 32-bit integer of the neighbouring calls. Windows returns a
// structure of this size through a hidden address passed by the caller, so a declaration with an
// integer result would not match.
VARIANT WINAPI SolvSolve(VARIANT userFinish, VARIANT showRef);
int32_t WINAPI SolvFinish(VARIANT keepFinal, VARIANT reportArray, VARIANT outlineReports, VARIANT reportDesc);
int32_t WINAPI SolvFinishDialog(VARIANT keepFinal, VARIANT reportArray, VARIANT outlineReports, VARIANT reportDesc);
int32_t WINAPI SolvModel(VARIANT checkFor, VARIANT solveTransformed, VARIANT showTransformations, VARIANT showExceptions, VARIANT desiredModel, VARIANT diagnosis, VARIANT engines, VARIANT reqSmooth, VARIANT fastSetup, VARIANT sparse, VARIANT activeOnly, VARIANT interactive, VARIANT interpreter, VARIANT useZymFunctions);
int32_t WINAPI SolvModelCheck(VARIANT transformed);
// A declaration alone does not export a function: each one also needs its entry in
// AMBREL_MACROAPI_EXPORTS below, under the plain name that callers look up.
int32_t WINAPI SolvReset();
int32_t WINAPI SolvSave(VARIANT saveArea, VARIANT format, VARIANT modelName);
// merge comes second, so arguments given by position for SolvSave do not fit here: its format
// would land in merge.
int32_t WINAPI SolvLoad(VARIANT loadArea, VARIANT merge, VARIANT format, VARIANT modelName);
// For the host program: the add-in's message for the result of the last solve, as the Solver
// Results dialog shows it. The caller frees the text with SysFreeString; null after a failure.
BSTR WINAPI SolvResultMessage();
}

// The exports for the add-in module's WIN32_EXPORT list.
#define AMBREL_MACROAPI_EXPORTS \
    {0, "SolvIntOptions", WIN32_PROC(SolvIntOptions)}, \
    {0, "SolvIntGet", WIN32_PROC(SolvIntGet)}, \
    {0, "SolvLimOptions", WIN32_PROC(SolvLimOptions)}, \
    {0, "SolvLimGet", WIN32_PROC(SolvLimGet)}, \
    {0, "SolvGRGOptions", WIN32_PROC(SolvGRGOptions)}, \
    {0, "SolvGRGGet", WIN32_PROC(SolvGRGGet)}, \
    {0, "SolvEVOptions", WIN32_PROC(SolvEVOptions)}, \
    {0, "SolvEVGet", WIN32_PROC(SolvEVGet)}, \
    {0, "SolvLPOptions", WIN32_PROC(SolvLPOptions)}, \
    {0, "SolvLPGet", WIN32_PROC(SolvLPGet)}, \
    {0, "SolvIGOptions", WIN32_PROC(SolvIGOptions)}, \
    {0, "SolvIGGet", WIN32_PROC(SolvIGGet)}, \
    {0, "SolvSOCPOptions", WIN32_PROC(SolvSOCPOptions)}, \
    {0, "SolvSOCPGet", WIN32_PROC(SolvSOCPGet)}, \
    {0, "SolvOptions", WIN32_PROC(SolvOptions)}, \
    {0, "SolvGet", WIN32_PROC(SolvGet)}, \
    {0, "SolvOKGet", WIN32_PROC(SolvOKGet)}, \
    {0, "SolvModelGet", WIN32_PROC(SolvModelGet)}, \
    {0, "SolvSizeGet", WIN32_PROC(SolvSizeGet)}, \
    {0, "SolvAdd", WIN32_PROC(SolvAdd)}, \
    {0, "SolvChange", WIN32_PROC(SolvChange)}, \
    {0, "SolvDelete", WIN32_PROC(SolvDelete)}, \
    {0, "SolvOK", WIN32_PROC(SolvOK)}, \
    {0, "SolvOKDialog", WIN32_PROC(SolvOKDialog)}, \
    {0, "SolvSolve", WIN32_PROC(SolvSolve)}, \
    {0, "SolvFinish", WIN32_PROC(SolvFinish)}, \
    {0, "SolvFinishDialog", WIN32_PROC(SolvFinishDialog)}, \
    {0, "SolvModel", WIN32_PROC(SolvModel)}, \
    {0, "SolvModelCheck", WIN32_PROC(SolvModelCheck)}, \
    {0, "SolvReset", WIN32_PROC(SolvReset)}, \
    {0, "SolvSave", WIN32_PROC(SolvSave)}, \
    {0, "SolvLoad", WIN32_PROC(SolvLoad)}, \
    {0, "SolvResultMessage", WIN32_PROC(SolvResultMessage)}
