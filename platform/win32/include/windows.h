// The Win32 subset of this platform, as one include.
#pragma once
#include "win32/types.h"
#include "win32/module.h"
#include "win32/api.h"
