// The engine interface in one include: the records that cross between the host and an engine,
// the callback exports by ordinal, and how an engine finds the module that exports them.
#pragma once

#include "engineapi/callback_module.h"
#include "engineapi/callbacks.h"
#include "engineapi/records.h"
