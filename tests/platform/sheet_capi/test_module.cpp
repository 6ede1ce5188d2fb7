// A module of exports with one function per type-letter family, for the marshaller tests. Each
// computes something that shows whether every argument arrived in its place and in its form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <utility>

#include "win32/api.h"
#include "win32/module.h"
#include "xlcall.h"

extern "C" {

// ---- numbers ----
double AddB(double a, double b) { return a + b; }
short NotA(short b) { return b ? 0 : 1; }
std::int32_t TwiceJ(std::int32_t j) { return 2 * j; }
// The sum is computed as int and then cut to 16 bits, so 65535 gives 0.
unsigned short NextH(unsigned short h) { return static_cast<unsigned short>(h + 1); }
// The one value without a positive counterpart, -32768, comes back unchanged after the cast.
short NegateI(short i) { return static_cast<short>(-i); }
double NotANumber() { return __builtin_nan(""); }

// Integers and doubles interleaved, more of each than registers carry: argument k weighs k.
double Mixed(std::int32_t a, double b, short c, double d, unsigned short e, double f, std::int32_t g, double h,
             std::int32_t i, double j, std::int32_t k, double l, std::int32_t m, double n, double o, double p,
             double q, double r) {
  // Distinct weights expose swapped arguments: 1 and 2 in the first two places add 5, exchanged
  // they add 4.
  return 1 * a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + 11 * k + 12 * l + 13 * m +
         14 * n + 15 * o + 16 * p + 17 * q + 18 * r;
}

// ---- by reference ----
double ReadE(double* p) { return *p; }
double* DoubleE(double* p) {
  *p *= 2;
  // Hands back the caller's own pointer, so the doubled value shows both in the argument and in
  // the result.
  return p;
}
double* NullE() { return nullptr; }
void SquareE(double* p) { *p *= *p; }
// The second argument is pure output; its earlier value is not read.
void TenTimesInto(double a, double* b) { *b = 10 * a; }
void FlipL(short* b) { *b = *b ? 0 : 1; }
void DecrementM(short* m) { --*m; }
void IncrementN(std::int32_t* n) { ++*n; }

// ---- texts ----
std::int32_t BytesC(const char* s) { return static_cast<std::int32_t>(std::strlen(s)); }
const char* GreetC(const char* name) {
  // Static so that the text outlives the call. The next call overwrites it, so a result must be
  // read or copied before then.
  static char buffer[300];
  std::strcpy(buffer, "Hello, ");
  // The greeting takes 7 bytes, at most 292 follow, and strncat adds a terminator: exactly 300.
  std::strncat(buffer, name, sizeof buffer - 8);
  return buffer;
}
std::int32_t CharsCw(const wchar_t* s) { return static_cast<std::int32_t>(std::wcslen(s)); }
const wchar_t* GreetCw(const wchar_t* name) {
  static wchar_t buffer[300];
  std::wcscpy(buffer, L"Hello, ");
  std::wcsncat(buffer, name, 290);
  return buffer;
}
std::int32_t CountD(const unsigned char* s) { return s[0]; }
const unsigned char* ShoutD(const unsigned char* s) {
  static unsigned char buffer[256];
  // Copies the count byte and the text behind it, at most 256 bytes, which is the buffer's size.
  std::memcpy(buffer, s, s[0] + 1u);
  // Raises the count and uses the new value as the index: a count of 3 becomes 4 and the mark
  // lands at 4. A full text stays as it is, because 255 would wrap to 0.
  if (buffer[0] < 255) buffer[++buffer[0]] = '!';
  return buffer;
}
std::int32_t CountDw(const wchar_t* s) { return static_cast<std::int32_t>(s[0]); }
const wchar_t* FirstCharDw(const wchar_t* s) {
  static wchar_t buffer[2];
  // For an empty text the count is 0, so the character stored behind it is not part of the result.
  buffer[0] = s[0] > 0 ? 1 : 0;
  buffer[1] = s[1];
  return buffer;
}
void ReverseF(char* s) {
  // j is one past the last character still to swap. Testing i + 1 < j avoids subtracting from an
  // unsigned 0, so an empty text ends the loop at once.
  for (std::size_t i = 0, j = std::strlen(s); i + 1 < j; ++i, --j) std::swap(s[i], s[j - 1]);
}
void UpperFw(wchar_t* s) {
  for (; *s; ++s)
    if (*s >= L'a' && *s <= L'z') *s = static_cast<wchar_t>(*s - L'a' + L'A');
}
void AppendG(unsigned char* s) {
  // Grows the text in place by one character, so the caller's buffer needs room beyond the current
  // text; at 255 nothing changes.
  if (s[0] < 255) s[++s[0]] = '?';
}
void AppendGw(wchar_t* s) {
  if (s[0] < 32767) s[++s[0]] = L'?';
}

// ---- arrays ----
double SumK(FP* a) {
  double total = 0;
  for (int i = 0; i < a->rows * a->columns; ++i) total += a->array[i];
  return total;
}
double SumKw(FP12* a) {
  double total = 0;
  // Weighting by position makes the order matter: 1, 2, 3, 4 give 1 + 4 + 9 + 16 = 30.
  for (int i = 0; i < a->rows * a->columns; ++i) total += a->array[i] * (i + 1);
  return total;
}
FP* TransposeK(FP* a) {
  // Raw storage gives the variable-length array room for 64 doubles beyond FP itself, so callers
  // must pass small arrays. It is reused by each call.
  alignas(FP) static unsigned char storage[sizeof(FP) + 64 * sizeof(double)];
  auto* t = reinterpret_cast<FP*>(storage);
  t->rows = a->columns;
  t->columns = a->rows;
  for (int r = 0; r < a->rows; ++r)
    for (int c = 0; c < a->columns; ++c) t->array[c * a->rows + r] = a->array[r * a->columns + c];
  return t;
}
// Keeps the first row only, doubled: an in-place result that shrinks.
void FirstRowDoubledK(FP* a) {
  // The first row already lies at the front, so shrinking moves no data, and later rows keep their
  // old values.
  a->rows = 1;
  for (int c = 0; c < a->columns; ++c) a->array[c] *= 2;
}
// Raises the count without writing any values: a 2 by 3 array comes back claiming 3 rows.
void GrowK(FP* a) { a->rows = static_cast<unsigned short>(a->rows + 1); }
double SumO(unsigned short* rows, unsigned short* columns, double* a) {
  double total = 0;
  for (int i = 0; i < *rows * *columns; ++i) total += a[i];
  return total;
}
void NegateO(unsigned short* rows, unsigned short* columns, double* a) {
  for (int i = 0; i < *rows * *columns; ++i) a[i] = -a[i];
}
double SumOw(INT32* rows, INT32* columns, double* a) {
  double total = 0;
  for (int i = 0; i < *rows * *columns; ++i) total += a[i];
  return total;
}

// ---- records ----
// The type word of the argument, as a number.
LPXLOPER TypeOfP(LPXLOPER x) {
  // Static because its address is returned; each call overwrites the previous answer.
  static XLOPER out;
  out.xltype = xltypeNum;
  out.val.num = x->xltype;
  return &out;
}
// Returns the argument's own address, so nothing is allocated and no ownership changes hands.
LPXLOPER EchoR(LPXLOPER x) { return x; }
LPXLOPER12 EchoQ(LPXLOPER12 x) { return x; }
LPXLOPER12 EchoU(LPXLOPER12 x) { return x; }
void ClearU(LPXLOPER12 x) {
  // Overwrites the type and value without freeing what the record pointed to, as the module did
  // not allocate it.
  x->xltype = xltypeNum;
  x->val.num = 0;
}
// Leaves its record a text at an address no process maps (aligned, so only reading it fails).
void SpoilU(LPXLOPER12 x) {
  x->xltype = xltypeStr;
  x->val.str = reinterpret_cast<XCHAR*>(std::uintptr_t{40});
}

// A result the module allocated: the host hands it back through xlAutoFree12.
static int autoFreeCalls = 0;
LPXLOPER12 OwnText() {
  // The escape ends at the o, which is no hex digit, so the array starts with the count 5 followed
  // by the five letters.
  static const wchar_t text[] = L"\x0005owned";
  auto* x = static_cast<LPXLOPER12>(std::malloc(sizeof(XLOPER12)));
  // The bit marks the record as the module's to free; text and record are separate blocks, both
  // released in xlAutoFree12.
  x->xltype = xltypeStr | xlbitDLLFree;
  x->val.str = static_cast<XCHAR*>(std::malloc(sizeof text));
  std::memcpy(x->val.str, text, sizeof text);
  return x;
}
void xlAutoFree12(LPXLOPER12 x) {
  ++autoFreeCalls;
  // The text goes first, because its pointer is stored in the record freed next. Both must come
  // from malloc, as OwnText provides.
  std::free(x->val.str);
  std::free(x);
}
// The counter is not reset in this module, so compare readings taken before and after a call.
std::int32_t AutoFreeCalls() { return autoFreeCalls; }

// Asks the host (its MdCallBack12) for the add-in's name and returns the host's record marked
// xlbitXLFree, so that the host releases it after reading.
LPXLOPER12 NameFromHost() {
  static XLOPER12 result;
  // A null module name means the program that started the process, so the entry point is looked up
  // in the host itself.
  const FARPROC entry = GetProcAddress(GetModuleHandleW(nullptr), "MdCallBack12");
  if (entry == nullptr) return nullptr;
  // Passing through void (*)() is the customary way to convert between unrelated function types
  // without a compiler warning.
  const auto call = reinterpret_cast<MDCALLBACK12_PROC>(reinterpret_cast<void (*)()>(entry));
  // Returns before the release bit is set, so a failed call hands the host no record to free.
  if (call(xlGetName, 0, nullptr, &result) != xlretSuccess) return nullptr;
  result.xltype |= xlbitXLFree;
  return &result;
}

}  // extern "C"

namespace {
// Numbers rise through the table, with gaps between families: 1 to 7 numbers, 10 to 17 references,
// 20 to 31 texts, 40 to 47 arrays, 50 to 59 records. A new function needs its own entry here,
// since this table is what the module declaration receives.
const WIN32_EXPORT kExports[] = {
    {1, "AddB", WIN32_PROC(AddB)},
    {2, "NotA", WIN32_PROC(NotA)},
    {3, "TwiceJ", WIN32_PROC(TwiceJ)},
    {4, "NextH", WIN32_PROC(NextH)},
    {5, "NegateI", WIN32_PROC(NegateI)},
    {6, "NotANumber", WIN32_PROC(NotANumber)},
    {7, "Mixed", WIN32_PROC(Mixed)},
    {10, "ReadE", WIN32_PROC(ReadE)},
    {11, "DoubleE", WIN32_PROC(DoubleE)},
    {12, "NullE", WIN32_PROC(NullE)},
    {13, "SquareE", WIN32_PROC(SquareE)},
    {14, "TenTimesInto", WIN32_PROC(TenTimesInto)},
    {15, "FlipL", WIN32_PROC(FlipL)},
    {16, "DecrementM", WIN32_PROC(DecrementM)},
    {17, "IncrementN", WIN32_PROC(IncrementN)},
    {20, "BytesC", WIN32_PROC(BytesC)},
    {21, "GreetC", WIN32_PROC(GreetC)},
    {22, "CharsCw", WIN32_PROC(CharsCw)},
    {23, "GreetCw", WIN32_PROC(GreetCw)},
    {24, "CountD", WIN32_PROC(CountD)},
    {25, "ShoutD", WIN32_PROC(ShoutD)},
    {26, "CountDw", WIN32_PROC(CountDw)},
    {27, "FirstCharDw", WIN32_PROC(FirstCharDw)},
    {28, "ReverseF", WIN32_PROC(ReverseF)},
    {29, "UpperFw", WIN32_PROC(UpperFw)},
    {30, "AppendG", WIN32_PROC(AppendG)},
    {31, "AppendGw", WIN32_PROC(AppendGw)},
    {40, "SumK", WIN32_PROC(SumK)},
    {41, "SumKw", WIN32_PROC(SumKw)},
    {42, "TransposeK", WIN32_PROC(TransposeK)},
    {43, "FirstRowDoubledK", WIN32_PROC(FirstRowDoubledK)},
    {44, "GrowK", WIN32_PROC(GrowK)},
    {45, "SumO", WIN32_PROC(SumO)},
    {46, "NegateO", WIN32_PROC(NegateO)},
    {47, "SumOw", WIN32_PROC(SumOw)},
    {50, "TypeOfP", WIN32_PROC(TypeOfP)},
    {51, "EchoR", WIN32_PROC(EchoR)},
    {52, "EchoQ", WIN32_PROC(EchoQ)},
    {53, "EchoU", WIN32_PROC(EchoU)},
    {54, "ClearU", WIN32_PROC(ClearU)},
    {55, "OwnText", WIN32_PROC(OwnText)},
    {56, "xlAutoFree12", WIN32_PROC(xlAutoFree12)},
    {57, "AutoFreeCalls", WIN32_PROC(AutoFreeCalls)},
    {58, "NameFromHost", WIN32_PROC(NameFromHost)},
    {59, "SpoilU", WIN32_PROC(SpoilU)},
};
}  // namespace

WIN32_DECLARE_MODULE_NO_RESOURCES(nullptr, kExports)
