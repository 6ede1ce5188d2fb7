// The application framework: the core (afx.h) and the window classes: CWnd and message maps,
// drawing, CDialog with data exchange, and the standard controls.
#pragma once

#include "afx.h"
#include "mfc/geometry.h"
#include "mfc/gdi.h"
#include "mfc/window.h"
#include "mfc/dialog.h"
#include "mfc/controls.h"
