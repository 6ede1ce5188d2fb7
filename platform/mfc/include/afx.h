// The core of the class library: CObject, exceptions, CString, the application object and the
// module state. (The window half, CWnd and the dialogs, comes with afxwin.h.)
#pragma once

#include "windows.h"
#include "mfc/app.h"
#include "mfc/base.h"
#include "mfc/exception.h"
#include "mfc/module.h"
#include "mfc/object.h"
#include "mfc/string.h"
