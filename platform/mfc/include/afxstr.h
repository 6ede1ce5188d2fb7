// CString and CStringA on their own.
#pragma once

#include "mfc/string.h"
