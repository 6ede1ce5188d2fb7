// Descriptors that modules declared while being mapped (WIN32_DECLARE_MODULE), filed under the
// dynamic linker's record of the object that holds them, so LoadLibrary can find a module's own.
#pragma once

#include "win32/module.h"

namespace win32::detail {

const WIN32_MODULE_DESCRIPTOR* DeclaredDescriptor(const void* linkMap);
void ForgetDeclaration(const void* linkMap);
// The dynamic linker's record of the object that contains `address` (null if none).
const void* LinkMapOf(const void* address);

}  // namespace win32::detail
