// Running add-in code that may fault: a native function called with a type text that does not
// match it reads its arguments as what they are not, or hands back a number where a pointer is
// read. Under the guard, a memory fault (SIGSEGV, SIGBUS) on this thread ends the guarded body
// instead of the process, so the call becomes an error value with a reason.
#pragma once

#include <cstddef>

namespace sheet::capi::detail {

// Runs body(data); false when it stopped on a memory fault. The body is left where it faulted:
// give it only code that owns nothing it would have to release (the native call, plain reads).
// Faults outside a guard reach the handler that was installed before this one.
bool RunGuarded(void (*body)(void*), void* data);

template <class F>
bool RunGuarded(F& body) {
  return RunGuarded([](void* f) { (*static_cast<F*>(f))(); }, &body);
}

// Reads `bytes` bytes at `p` (a byte of every page and the last one): memory that is not there
// faults, so under a guard this tells whether a pointer handed over by add-in code can be read.
void Touch(const void* p, std::size_t bytes);

}  // namespace sheet::capi::detail
