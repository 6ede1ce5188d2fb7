// The named collections: CPtrArray, CStringArray, CDWordArray, CPtrList, CStringList,
// CMapStringToString, CMapStringToPtr, CMapPtrToPtr and the rest.
#pragma once

#include "afx.h"
#include "mfc/coll.h"
