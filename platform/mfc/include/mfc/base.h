// The small vocabulary every part of the MFC stand-in shares: calling-convention macros,
// POSITION for list and map iteration, and the debug-only checks (ASSERT, VERIFY, TRACE),
// which compile to nothing here: argument checks that matter throw instead.
#pragma once

#include <cstddef>

#include "windows.h"

#define AFXAPI
#define AFX_CDECL
#define AFX_INLINE inline
#define AFX_NOVTABLE

#ifndef ASSERT
#define ASSERT(f) ((void)0)
#endif
#ifndef ASSERT_VALID
#define ASSERT_VALID(p) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(f) ((void)(f))
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif

// An opaque place in a list or map, handed out by GetHeadPosition/GetStartPosition and moved on
// by GetNext/GetNextAssoc; null means "no more".
struct __POSITION {};
using POSITION = __POSITION*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))

// String-resource id of an application's title, read when the application names itself.
#define AFX_IDS_APP_TITLE 0xE000
