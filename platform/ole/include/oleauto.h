// OLE Automation (VARIANT, BSTR, SAFEARRAY, dispatch); see ole2.h.
#pragma once
#include "ole2.h"
