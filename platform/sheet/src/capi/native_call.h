// One call of a native function whose signature is known only at run time (built on libffi:
// the platform's calling convention passes doubles and integers in different registers, so the
// argument list must be laid out by type, not cast to a fixed prototype).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "win32/types.h"

namespace sheet::capi::detail {

enum class NativeType { none, int16, uint16, int32, float64, pointer };

struct NativeResult {
  std::int64_t integer = 0;  // int16, uint16, int32 results, extended by their signedness
  double number = 0;
  void* pointer = nullptr;
};

enum class NativeCall { done, unprepared, faulted };

// `values[i]` points at the storage of argument i, of type `types[i]`. Unless done, `error` says
// why: the call could not be prepared, or the function stopped on a memory fault (see
// fault_guard.h).
NativeCall CallNative(FARPROC proc, NativeType resultType, std::span<const NativeType> types,
                      std::span<void* const> values, NativeResult& result, std::string* error);

}  // namespace sheet::capi::detail
