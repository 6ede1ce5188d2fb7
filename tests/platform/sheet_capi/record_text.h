// A readable text of a record, so that tests compare whole records against one expected line:
// 1.5, "text", TRUE, #VALUE!, int 7, missing, nil, sref R1:2C3:4, ref 9 [R1:1C1:1, R2:3C4:5],
// {1, "a"; TRUE, nil}, flow 2 R3C4 7.
#pragma once

#include <string>

#include "xlcall.h"

std::string RecordText(const XLOPER12& record);
std::string RecordText(const XLOPER& record);
