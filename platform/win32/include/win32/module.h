// How a shared object becomes a Win32 module: its attach/detach entry (the DllMain moment),
// its export table (names and ordinals) and its compiled-in resources.
//
// A module declares itself once, at namespace scope in one of its sources:
//
//   static const WIN32_EXPORT kExports[] = {{1, "Solve", WIN32_PROC(Solve)}, ...};
//   static const WIN32_RESOURCE kResources[] = {...};
//   WIN32_DECLARE_MODULE(DllMain, kExports, kResources);
//
// (or WIN32_DECLARE_MODULE_PACKED with a WIN32_PACKED_RESOURCE table and its block as well).
//
// The declaration registers the descriptor with the stand-in while the object is being loaded;
// LoadLibrary then finds it by the object's load address and calls the entry with
// DLL_PROCESS_ATTACH exactly once, and with DLL_PROCESS_DETACH when the last reference goes.
// A shared object without a declaration can still be loaded: it has no entry, and
// GetProcAddress finds its exports by name through the dynamic linker.
#pragma once

#include <cstddef>
#include <iterator>

#include "win32/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

using DLLMAIN_PROC = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

struct WIN32_EXPORT {
  WORD ordinal;      // 0: exported by name only
  const char* name;  // null: exported by ordinal only
  FARPROC address;
};

// A resource's type and name are either integer ids (MAKEINTRESOURCE) or wide strings.
// String-table entries (RT_STRING) hold one string each, addressed by the string's own id,
// as wide text without a terminating zero in `data`/`size` (size in bytes).
struct WIN32_RESOURCE {
  const wchar_t* type;
  const wchar_t* name;
  const void* data;
  DWORD size;
};

// A resource with an integer type and an integer id whose data lies `offset` bytes into the
// module's resource block. A table of these holds no pointer, so loading the module relocates
// nothing in it and its pages stay untouched until a resource is looked up.
struct WIN32_PACKED_RESOURCE {
  WORD type;  // the MAKEINTRESOURCE value: RT_STRING, RT_BITMAP, RT_DIALOG, ...
  WORD name;
  DWORD offset;
  DWORD size;  // as in WIN32_RESOURCE
};

struct WIN32_MODULE_DESCRIPTOR {
  DLLMAIN_PROC entry;  // may be null
  const WIN32_EXPORT* exports;
  size_t exportCount;
  const WIN32_RESOURCE* resources;
  size_t resourceCount;
  // Resources packed into one block, searched after `resources`.
  const WIN32_PACKED_RESOURCE* packedResources = nullptr;
  size_t packedResourceCount = 0;
  const void* packedBlock = nullptr;
};

#define WIN32_PROC(f) reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&(f)))

// Called by WIN32_DECLARE_MODULE from a static initialiser of the module being loaded.
WIN32_API void Win32DeclareModule(const WIN32_MODULE_DESCRIPTOR* descriptor);

#define WIN32_DECLARE_MODULE(entry, exports, resources)                                                    \
  namespace {                                                                                              \
  const WIN32_MODULE_DESCRIPTOR win32ModuleDescriptor_{entry, exports, std::size(exports), resources,      \
                                                       std::size(resources)};                              \
  const int win32ModuleDeclared_ = (Win32DeclareModule(&win32ModuleDescriptor_), 0);                       \
  }

// The same with a table of packed resources over their block as well.
#define WIN32_DECLARE_MODULE_PACKED(entry, exports, resources, packed, block)                             \
  namespace {                                                                                              \
  const WIN32_MODULE_DESCRIPTOR win32ModuleDescriptor_{                                                    \
      entry, exports, std::size(exports), resources, std::size(resources), packed, std::size(packed), &(block)}; \
  const int win32ModuleDeclared_ = (Win32DeclareModule(&win32ModuleDescriptor_), 0);                       \
  }

#define WIN32_DECLARE_MODULE_NO_RESOURCES(entry, exports)                                                  \
  namespace {                                                                                              \
  const WIN32_MODULE_DESCRIPTOR win32ModuleDescriptor_{entry, exports, std::size(exports), nullptr, 0};    \
  const int win32ModuleDeclared_ = (Win32DeclareModule(&win32ModuleDescriptor_), 0);                       \
  }

// ---- the host's side -----------------------------------------------------------------------------
// The host program registers its own module: GetModuleHandle(NULL) returns it, and its exports
// (such as MdCallBack12) are found only there. `path` is the program's file (its folder is where
// registered module names resolve).
WIN32_API HMODULE Win32RegisterHostModule(const wchar_t* path, const WIN32_MODULE_DESCRIPTOR* descriptor);
// A library the host offers under a file name in its folder (for example "XLCall32.dll"): loading
// that name, by itself or with the host's folder, returns this module instead of reading a file.
WIN32_API HMODULE Win32RegisterNamedModule(const wchar_t* fileName, const WIN32_MODULE_DESCRIPTOR* descriptor);
WIN32_API BOOL Win32UnregisterNamedModule(const wchar_t* fileName);
