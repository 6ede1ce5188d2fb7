// What each engine callback answers when it fails inside (an exception caught at the export): a
// value the engine cannot take for a normal answer wherever the callback's range leaves one.
#pragma once

#include <cstdint>

struct CallbackFailure {
  int32_t ordinal;
  int64_t answer;  // for ordinal 50 a null pointer; for ordinal 32 the caller's default instead
  const char* meaning;
};

// clang-format off
inline constexpr CallbackFailure kCallbackFailures[] = {
    {11, 0,  "set-up failed"},
    {12, 0,  "end failed (normal answer 1)"},
    {13, 0,  "refused (normal answer 1)"},
    {14, -1, "no engine index (normal answers 0 to 19)"},
    {15, 0,  "no feature bits: a mask has no spare value, and no feature is the safe reading"},
    {16, 0,  "no slot item (as an unknown code)"},
    {17, 0,  "evaluation failed"},
    {18, 0,  "evaluation failed"},
    {19, 0,  "no bounds"},
    {20, 0,  "no integer vector"},
    {21, 0,  "no types"},
    {22, 0,  "no groups"},
    {23, 0,  "no cone structure"},
    {24, 0,  "no start point"},
    {25, 0,  "refused: the engine's Load fails"},
    {26, 0,  "refused (normal answer 1)"},
    {27, 0,  "refused (normal answer 1)"},
    {28, -1, "no size or option (normal answers are 0 or more)"},
    {29, 0,  "no option (1e-8 stored, as for an unknown code)"},
    {30, 0,  "no limit (as for an unknown code)"},
    {31, 0,  "names not built"},
    {32, 0,  "the caller's default"},
    {33, 0,  "not read (normal answer 1)"},
    {34, 0,  "slacks not adjusted"},
    {35, 3,  "stop: the run ends as at the user's request"},
    {36, 0,  "report data not stored"},
    {37, 0,  "string table not stored"},
    {41, 0,  "evaluation failed"},
    {42, 0,  "evaluation failed"},
    {43, 0,  "no gradient"},
    {44, 0,  "no coefficients"},
    {45, 0,  "no quadratic objective"},
    {46, 0,  "no Jacobian"},
    {47, 0,  "no dependents"},
    {48, 0,  "no Hessian"},
    {49, 13, "local solve failed (status 13)"},
    {50, 0,  "no block (null)"},
    {52, -1, "solutions not stored (normal answers are 0 or more)"},
    {53, 0,  "refused (normal answer 1)"},
};
// clang-format on

constexpr int64_t CallbackFailureAnswer(int32_t ordinal) {
  for (const CallbackFailure& f : kCallbackFailures)
    if (f.ordinal == ordinal) return f.answer;
  return 0;
}
