// The common controls (tab control, image list): part of afxwin.h here.
#pragma once

#include "afxwin.h"
