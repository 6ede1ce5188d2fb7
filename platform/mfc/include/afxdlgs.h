// The dialog classes: part of afxwin.h here.
#pragma once

#include "afxwin.h"
