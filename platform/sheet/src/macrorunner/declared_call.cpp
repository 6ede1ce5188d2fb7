// Calling a declared library function as the macro language does: the module loaded by name, the
// export found, every argument a VARIANT by value, the result a 32-bit integer or a VARIANT.
#include <cstdint>
#include <utility>

#include "om/value_variant.h"
#include "sheet/macro_runner.h"
#include "windows.h"

namespace sheet {
namespace {

// The longest argument list a declaration may have.
constexpr size_t kMaxDeclaredArguments = 40;

template <size_t>
using VariantArg = VARIANT;

template <class R, size_t... I>
R CallWith(FARPROC proc, VARIANT* args, std::index_sequence<I...>) {
  using Function = R (*)(VariantArg<I>...);
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc))(args[I]...);
}

template <class R, size_t... N>
R CallWithCount(size_t count, FARPROC proc, VARIANT* args, std::index_sequence<N...>) {
  R result{};
  ((count == N ? (result = CallWith<R>(proc, args, std::make_index_sequence<N>{}), true) : false) || ...);
  return result;
}

// A recorder value as the macro language hands it to a library: Array(...) is a zero-based
// one-dimensional array of VARIANTs.
VARIANT ArgumentOf(const std::optional<Value>& value) {
  VARIANT v;
  VariantInit(&v);
  if (!value) {
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
  }
  if (!value->IsArray()) return om::ToVariant(*value);
  const ValueArray& a = value->array();
  const ULONG count = static_cast<ULONG>(a.rows) * static_cast<ULONG>(a.cols);
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, count);
  if (!array) return v;
  for (ULONG i = 0; i < count; ++i) {
    VARIANT item = om::ToVariant(a.items[i]);
    LONG index = static_cast<LONG>(i);
    SafeArrayPutElement(array, &index, &item);
    VariantClear(&item);
  }
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = array;
  return v;
}

// A result VARIANT as a value to show: errors that are no cell error keep their code in a text.
Value ResultOf(VARIANT& result) {
  if (result.vt == VT_INT) {
    const int32_t n = result.intVal;
    result.vt = VT_I4;
    result.lVal = n;
  }
  if (result.vt == VT_ERROR) {
    const uint32_t code = static_cast<uint32_t>(result.scode);
    if (code >= static_cast<uint32_t>(om::kCVErrBase) && code < static_cast<uint32_t>(om::kCVErrBase) + 64)
      return om::FromVariant(result).value_or(Value());
    wchar_t text[32];
    swprintf(text, 32, L"Error 0x%08X", code);
    return Value::Str(text);
  }
  if ((result.vt & VT_ARRAY) && result.parray && result.parray->rgsabound[0].cElements == 0)
    return Value::Str(L"(no elements)");
  return om::FromVariant(result).value_or(Value());
}

}  // namespace

MacroResult CallDeclared(const MacroProcedure& procedure, const std::vector<std::optional<Value>>& arguments) {
  MacroResult out;
  if (arguments.size() > kMaxDeclaredArguments) {
    out.error = L"Too many arguments for " + procedure.name;
    return out;
  }
  HMODULE module = LoadLibraryW(procedure.library.c_str());
  if (!module) {
    out.error = L"File not found: " + procedure.library;
    return out;
  }
  std::string exportName(procedure.exportName.begin(), procedure.exportName.end());
  FARPROC proc = GetProcAddress(module, exportName.c_str());
  if (!proc) {
    FreeLibrary(module);
    out.error = L"Can't find DLL entry point " + procedure.exportName + L" in " + procedure.library;
    return out;
  }
  std::vector<VARIANT> args;
  for (const std::optional<Value>& a : arguments) args.push_back(ArgumentOf(a));
  args.resize(kMaxDeclaredArguments);  // the tail is never read
  const auto counts = std::make_index_sequence<kMaxDeclaredArguments + 1>{};
  if (procedure.returnsVariant) {
    VARIANT result = CallWithCount<VARIANT>(arguments.size(), proc, args.data(), counts);
    out.value = ResultOf(result);
    VariantClear(&result);
  } else {
    out.value = Value::Num(CallWithCount<int32_t>(arguments.size(), proc, args.data(), counts));
  }
  for (VARIANT& v : args) VariantClear(&v);
  FreeLibrary(module);
  out.ok = true;
  return out;
}

}  // namespace sheet
