// The option-code table as data: one suffix per code, the prefix by code range.
#include "solve/option_codes.h"

namespace {

// clang-format off
constexpr const char* kSuffixes[kOptionCodeCount] = {
    "typ", "opt", "adj", "num", "rel", "lhs", "rhs", "val", "lin", "sho",   //  0- 9
    "est", "drv", "nwt", "scl", "tim", "itr", "pre", "tol", "var", "con",   // 10-19
    "vir", "cir", "rep", "sol", "piv", "red", "cvg", "neg", "kiv", "rlx",   // 20-29
    "nod", "mip", "sim", "pro", "ofx", "reo", "ibd", "dua", "dus", "phr",   // 30-39
    "wbr", "gct", "gop", "cct", "cgt", "lva", "msl", "tms", "ssz", "mrt",   // 40-49
    "xtc", "rbv", "mni", "loc", "rsd", "fns", "stp", "drf", "std", "ntr",   // 50-59
    "mtr", "rdp", "rsp", "rtr", "mod", "mda", "dia", "sel", "irs", "ifs",   // 60-69
    "iqp", "ism", "iao", "res", "acc", "ars", "sta", "met", "soc", "lpt",   // 70-79
    "lpp", "fea", "gap", "ips", "ipd", "ipi", "vol", "nso", "eng",          // 80-88
    "num", "change", "name", "value", "weight",                              // 89-93 scen
    "num", "obj", "exp", "std", "pen",                                       // 94-98 robust
};
// clang-format on

constexpr const char* kNothing = "XXXXXX";

}  // namespace

// The code is itself the index, so the order of kSuffixes must match the OptionCode values.
// Suffixes repeat: 3, 89 and 94 all give "num", and only the prefix tells those names apart.
const char* OptionSuffix(int32_t code) {
  // The code is signed, so both ends are tested before indexing; -1 or 99 would otherwise read
  // outside the array.
  return code >= 0 && code < kOptionCodeCount ? kSuffixes[code] : kNothing;
}

const char* OptionPrefix(int32_t code) {
  if (code < 0 || code >= kOptionCodeCount) return kNothing;
  // These limits follow the grouping of kSuffixes and must move with it: 88 is the last "solver"
  // code, 89 to 93 give "scen", and 94 to 98 "robust".
  if (code <= 88) return "solver";
  return code <= 93 ? "scen" : "robust";
}
