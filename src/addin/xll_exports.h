// The XLL exports of Ambrel32.xll: the C API add-in entry points and the worksheet functions in
// their Excel 4 and Excel 2007 forms.
#pragma once

#include <string>

#include "xlcall.h"

namespace Ambrel::Xll {
// Registers one row of the registration table (0 to 11); the static record of the answer.
LPXLOPER12 RegisterXllFunction(int row);
// The type text a row is registered with on a host of the given form.
std::wstring RegistrationTypeText(int row, bool excel2007);
}  // namespace Ambrel::Xll

extern "C" {
int WINAPI xlAutoOpen();
int WINAPI xlAutoClose();
int WINAPI xlAutoAdd();
int WINAPI xlAutoRemove();
LPXLOPER WINAPI xlAutoRegister(LPXLOPER name);
LPXLOPER12 WINAPI xlAutoRegister12(LPXLOPER12 name);
LPXLOPER WINAPI xlAddInManagerInfo(LPXLOPER action);
LPXLOPER12 WINAPI xlAddInManagerInfo12(LPXLOPER12 action);

LPXLOPER12 WINAPI DotProduct12(LPXLOPER12 variables, LPXLOPER12 coefficients);
LPXLOPER12 WINAPI QuadProduct12(LPXLOPER12 variables, LPXLOPER12 linear, LPXLOPER12 quadratic);
LPXLOPER12 WINAPI QuadTerm12(LPXLOPER12 variables1, LPXLOPER12 variables2, LPXLOPER12 quadratic);
LPXLOPER WINAPI DotProduct4(LPXLOPER variables, LPXLOPER coefficients);
LPXLOPER WINAPI QuadProduct4(LPXLOPER variables, LPXLOPER linear, LPXLOPER quadratic);
LPXLOPER WINAPI QuadTerm4(LPXLOPER variables1, LPXLOPER variables2, LPXLOPER quadratic);
double WINAPI lx(double x);
double WINAPI gexp(double x, double p1, double p2, double p3);
double WINAPI poly3(double x, double a0, double a1, double a2, double a3);

LPXLOPER12 WINAPI ZymVar12(LPXLOPER12 range, const XCHAR* comment, const XCHAR* model);
LPXLOPER12 WINAPI ZymObj12(LPXLOPER12 target, LPXLOPER12 sense, double valueOf, const XCHAR* comment,
                           const XCHAR* model);
LPXLOPER12 WINAPI ZymCon12(LPXLOPER12 lhs, const XCHAR* relation, LPXLOPER12 rhs, const XCHAR* comment,
                           const XCHAR* model);
LPXLOPER12 WINAPI ZymEngine12(const XCHAR* engine, const XCHAR* model);
LPXLOPER12 WINAPI ZymOption12(const XCHAR* option, LPXLOPER12 value, const XCHAR* model);
LPXLOPER12 WINAPI ZymModel12(const XCHAR* option, LPXLOPER12 value, const XCHAR* model);
LPXLOPER WINAPI ZymVar4(LPXLOPER range, const char* comment, const char* model);
LPXLOPER WINAPI ZymObj4(LPXLOPER target, LPXLOPER sense, double valueOf, const char* comment, const char* model);
LPXLOPER WINAPI ZymCon4(LPXLOPER lhs, const char* relation, LPXLOPER rhs, const char* comment, const char* model);
LPXLOPER WINAPI ZymEngine4(const char* engine, const char* model);
LPXLOPER WINAPI ZymOption4(const char* option, LPXLOPER value, const char* model);
LPXLOPER WINAPI ZymModel4(const char* option, LPXLOPER value, const char* model);
}
