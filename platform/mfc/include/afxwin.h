// The application framework: the core (afx.h) and, as it grows, the window classes.
#pragma once

#include "afx.h"
