// Type texts: how CALL and xlfRegister describe a function's native signature. The first letter
// (or digit) is the result, the others the arguments in order, then optional markers:
//   A bool as short        B double          C / C%  zero-terminated UTF-8 / wide text
//   D / D% counted byte / wide text          E double*          F / F%  text modified in place
//   G / G% counted text modified in place    H unsigned short   I short   J 32-bit int
//   K / K% FP / FP12 array                   L bool as short*   M short*  N 32-bit int*
//   O / O% rows*, columns*, double* (three native arguments)
//   P XLOPER* value    Q XLOPER12* value     R XLOPER* value or reference   U XLOPER12* idem
// A digit 1–9 in place of the result letter: the function returns nothing and the result is that
// argument after the call; a result letter F, G or O (with or without %) means the same for
// argument 1, which must have that letter. Markers: "#" macro-sheet equivalent, "!" volatile,
// "$" thread-safe, "&" cluster-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheet::capi {

enum class TypeLetter { A, B, C, Cw, D, Dw, E, F, Fw, G, Gw, H, I, J, K, Kw, L, M, N, O, Ow, P, Q, R, U };

struct TypeText {
  TypeLetter result = TypeLetter::B;  // for an in-place result: the letter of that argument
  int inPlaceArgument = 0;            // 1-based; 0 when the function returns its result
  std::vector<TypeLetter> arguments;
  bool macroEquivalent = false;  // "#"
  bool isVolatile = false;       // "!"
  bool threadSafe = false;       // "$"
  bool clusterSafe = false;      // "&"
};

// Null with a reason in `error` when the text is not a valid type text.
std::optional<TypeText> ParseTypeText(std::string_view text, std::string* error = nullptr);

std::string_view Spelling(TypeLetter letter);  // "A", "C%", ...
// Letters whose argument is passed by address, so that the function may write it.
bool IsByReference(TypeLetter letter);

}  // namespace sheet::capi
