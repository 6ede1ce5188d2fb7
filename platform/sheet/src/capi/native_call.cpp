// The native call through libffi.
#include "capi/native_call.h"

#include <ffi.h>

#include <vector>

#include "capi/fault_guard.h"

namespace sheet::capi::detail {
namespace {

ffi_type* FfiType(NativeType t) {
  switch (t) {
    case NativeType::none:
      return &ffi_type_void;
    case NativeType::int16:
      return &ffi_type_sint16;
    case NativeType::uint16:
      return &ffi_type_uint16;
    case NativeType::int32:
      return &ffi_type_sint32;
    case NativeType::float64:
      return &ffi_type_double;
    case NativeType::pointer:
      return &ffi_type_pointer;
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return &ffi_type_void;
}

}  // namespace

NativeCall CallNative(FARPROC proc, NativeType resultType, std::span<const NativeType> types,
                      std::span<void* const> values, NativeResult& result, std::string* error) {
  // Types and values are paired by index, and libffi takes a single count for both, so a shorter
  // value list would be read past its end.
  if (types.size() != values.size()) {
    if (error != nullptr) *error = "argument list and values differ in length";
    return NativeCall::unprepared;
  }
  // The prepared cif keeps a pointer to this array rather than a copy, so it must outlive the
  // ffi_call below.
  std::vector<ffi_type*> ffiTypes;
  ffiTypes.reserve(types.size());
  for (NativeType t : types) ffiTypes.push_back(FfiType(t));
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), FfiType(resultType),
                   ffiTypes.data()) != FFI_OK) {
    if (error != nullptr) *error = "the native call could not be prepared";
    return NativeCall::unprepared;
  }
  // libffi widens integer results to a full register (ffi_arg); doubles and pointers come as they are.
  union {
    // An int16 result still fills a whole ffi_arg, so a two-byte buffer here would be overrun.
    ffi_arg integer;
    ffi_sarg signedInteger;
    double number;
    void* pointer;
  } slot{};
  // Only the pointers are copied, because ffi_call wants a mutable array; the argument storage
  // stays the caller's.
  std::vector<void*> argumentValues(values.begin(), values.end());
  auto call = [&] { ffi_call(&cif, reinterpret_cast<void (*)()>(proc), &slot, argumentValues.data()); };
  // A fault returns before the slot is read, leaving result as the caller passed it.
  if (!RunGuarded(call)) {
    if (error != nullptr) *error = "the function stopped on a memory fault (does the type text match it?)";
    return NativeCall::faulted;
  }
  switch (resultType) {
    case NativeType::int16:
      // Narrowing drops the register's upper bits, then the assignment widens by signedness: low
      // bits 0xFFFF become -1 here and 65535 for uint16. Only the member matching the result type
      // is written.
      result.integer = static_cast<std::int16_t>(slot.signedInteger);
      break;
    case NativeType::uint16:
      result.integer = static_cast<std::uint16_t>(slot.integer);
      break;
    case NativeType::int32:
      result.integer = static_cast<std::int32_t>(slot.signedInteger);
      break;
    case NativeType::float64:
      result.number = slot.number;
      break;
    case NativeType::pointer:
      result.pointer = slot.pointer;
      break;
    case NativeType::none:
      break;
  }
  return NativeCall::done;
}

}  // namespace sheet::capi::detail
