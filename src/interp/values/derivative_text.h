// Derivative formula texts: the symbolic mode of the gradient kind. With the context's
// derivative-text flag set, every kind-6 operation builds the worksheet formula of its value and
// of each partial derivative instead of numbers, simplifying zero and one factors away.
//
// A text is a class digit followed by the body: '0' an atom (number, call, parenthesised group,
// writer-made reference; body "0" is zero, "1" is one), '1' a sum, difference or negation, '2' a
// product or quotient. The writer names functions, variables, squares and powers, and spills a text
// that grows too long (replaces it with a shorter one of the same meaning, such as a reference to a
// helper cell), so that no text reaches kTextLimit code units.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace interp {

class GradientValue;
struct InterpreterContext;

inline constexpr size_t kTextBufferUnits = 32768;
inline constexpr size_t kTextLimit = 32756;

// Function ids of the function catalogue that the text rules name.
enum TextFunctionId : int32_t {
  kFunctionAbs = 1,
  kFunctionAcos = 2,
  kFunctionAsin = 4,
  kFunctionAtan = 6,
  kFunctionCos = 11,
  kFunctionCosh = 12,
  kFunctionExp = 16,
  kFunctionLn = 23,
  kFunctionSign = 45,
  kFunctionSin = 46,
  kFunctionSinh = 47,
  kFunctionSqrt = 48,
  kFunctionTan = 58,
  kFunctionTanh = 59,
  kFunctionMax = 939,
  kFunctionMin = 942,
};

// The writer of derivative texts. Every operation of the class as built does nothing and answers
// false; a writer that keeps the mode overrides them.
class CWriter {
 public:
  virtual ~CWriter() = default;
  // The bare name of the interpreter function with that id.
  virtual bool FunctionName(int32_t functionId, std::string_view prefix, std::wstring& out);
  // Leaves a shorter text of the same class-digit form in place.
  virtual bool Spill(std::wstring& text);
  // The text of the square of text, and of base raised to exponent.
  virtual bool SquareText(const std::wstring& text, std::wstring& out);
  virtual bool PowerText(const std::wstring& base, const std::wstring& exponent, std::wstring& out);
  // The text that denotes decision variable index + 1.
  virtual bool VariableText(std::wstring& out, int32_t index);

  // Spills the longer of a and b (b on equal lengths) while len(a) + len(b) + extra reaches the
  // limit, at most twice; without b, spills a once when needed.
  void GuardLength(size_t extra, std::wstring& a, std::wstring* b = nullptr);
  // Up to four passes: while extra + sum of w_k * len(t_k) reaches the limit, spills the text of
  // largest weighted length, so that every spill lowers the total most.
  void GuardLength4(size_t extra, int w1, std::wstring& t1, int w2, std::wstring& t2, int w3, std::wstring& t3, int w4,
                    std::wstring& t4);
};

// The builders: each writes a new text into out.
int32_t TextClass(std::wstring_view text);
void TextSetClass(std::wstring& text, int32_t textClass);
std::wstring TextNumber(double c);  // "0" and c, with as many digits as it takes to read back as c
void TextNegate(const std::wstring& p, std::wstring& out);
void TextSub(const std::wstring& p, const std::wstring& q, std::wstring& out);
void TextRealSub(double c, const std::wstring& p, std::wstring& out);
void TextSubReal(const std::wstring& p, double c, std::wstring& out);
void TextAdd(const std::wstring& p, const std::wstring& q, std::wstring& out);
void TextRealAdd(double c, const std::wstring& p, std::wstring& out);
void TextAddReal(const std::wstring& p, double c, std::wstring& out);
void TextMul(const std::wstring& p, const std::wstring& q, std::wstring& out);
void TextRealMul(double c, const std::wstring& p, std::wstring& out);
void TextMulReal(const std::wstring& p, double c, std::wstring& out);
// False when the divisor is zero (the zero text, or c = 0).
bool TextDiv(const std::wstring& p, const std::wstring& q, std::wstring& out);
bool TextRealDiv(double c, const std::wstring& p, std::wstring& out);
bool TextDivReal(const std::wstring& p, double c, std::wstring& out);

// The text mode of the gradient kind (called by its operations when the flag is set).
bool ResizeTexts(GradientValue& value, int32_t n);
void TextSetVariable(GradientValue& value, int32_t j);
void TextSetConstant(GradientValue& value, double c);
bool TextCopy(GradientValue& target, const GradientValue& source);
const GradientValue& TextUnary(int32_t op, const GradientValue& x);
const GradientValue& TextBinary(int32_t op, const GradientValue& x, const GradientValue& y);
const GradientValue& TextBinaryReal(int32_t op, const GradientValue& x, double c);
const GradientValue& TextRealBinary(int32_t op, double c, const GradientValue& y);

}  // namespace interp
