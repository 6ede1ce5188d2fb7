// The engine interface in one include: the records that cross between the host and an engine,
// the callback exports by ordinal, and how an engine finds the module that exports them.
#pragma once

#include "solve/engine_api/callback_module.h"
#include "solve/engine_api/callbacks.h"
#include "solve/engine_api/records.h"
