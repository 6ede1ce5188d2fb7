// The class-building helpers of this platform in the spirit of ATL: owning pointers, texts and
// VARIANTs, object base and creation, class factories and object map, dispatch from a description,
// connection points, enumerators and error reporting.
#pragma once
#include "ole2.h"
#include "ole/atl/ptr.h"
#include "ole/atl/bstr.h"
#include "ole/atl/variant.h"
#include "ole/atl/object.h"
#include "ole/atl/module.h"
#include "ole/atl/enum.h"
#include "ole/atl/dispatch.h"
#include "ole/atl/connection.h"
#include "ole/atl/error.h"
