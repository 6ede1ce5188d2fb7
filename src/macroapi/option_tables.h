// The option families of the macro interface as data: which argument of a setter writes which
// hidden name with which type and bounds, in which order its checks run and what each refusal
// returns, and which item of the family's getter reads which name as what.
#pragma once

#include <ole2.h>

#include <cstdint>
#include <span>

namespace Ambrel::Macro {

enum class ReadAs { kInt, kReal, kSwitch };

// The names are held in the row, not pointed to, so the tables need no relocation at load.
struct OptionRow {
  char option[24];      // the public name, as the macro recorder writes it
  wchar_t key[16];      // the hidden name
  int argument;         // 1-based position of the setter's argument
  int item;             // the getter's item; 0 when the getter does not read it
  VARTYPE type;         // VT_I4 or VT_R8
  double minimum, maximum;
  int failure;          // what the setter returns when the argument is refused
  ReadAs readAs;
};

struct OptionFamily {
  const char* setter;          // the export names
  const char* getter;
  int argumentCount;
  std::span<const OptionRow> checks;  // in the order the setter checks them
  int32_t exceptionValue;      // the setter's answer to an exception
  bool sheetNotTextIsError;    // a SheetName without text form: E_INVALIDARG, not the integer 2
  int itemCount;
  const wchar_t* missingIsInvalidArg;  // the one name whose absence answers E_INVALIDARG
};

const OptionFamily& IntFamily();
const OptionFamily& LimFamily();
const OptionFamily& GrgFamily();
const OptionFamily& EvFamily();
const OptionFamily& LpFamily();
const OptionFamily& IgFamily();
const OptionFamily& SocpFamily();

// The general options of SolvOptions, arguments 1 to 18 in order (argument 19 is not used).
std::span<const OptionRow> GeneralOptions();

}  // namespace Ambrel::Macro
