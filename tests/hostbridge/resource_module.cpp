// A module that carries the add-in's compiled resources, so that the tests find the string table and
// FUNCTRANS through FindResource and LoadString as the add-in does.
#include <windows.h>

#include "addin_resources.inc"

extern "C" int ResourceModuleMarker() { return 1; }

namespace {
const WIN32_EXPORT kExports[] = {{1, "ResourceModuleMarker", WIN32_PROC(ResourceModuleMarker)}};
const WIN32_RESOURCE kResources[] = {AMBREL_ADDIN_RESOURCES};
}  // namespace

WIN32_DECLARE_MODULE_PACKED(nullptr, kExports, kResources, ambrel_resources::kPackedResources,
                            ambrel_resources::kPackedBlock)
