// CString as the ATL side of the add-in includes it.
#pragma once

#include "mfc/string.h"
