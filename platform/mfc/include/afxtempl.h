// The collection templates: CArray, CList, CMap and the typed pointer collections.
#pragma once

#include "afx.h"
#include "mfc/array.h"
#include "mfc/list.h"
#include "mfc/map.h"
