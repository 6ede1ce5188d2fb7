// Buffers: small objects that show a program one vector of the object model by index (Item, the
// default member), as a whole (Array) and through For Each (_NewEnum). A buffer holds a counted
// share of its owner's storage, so it and its enumerators stay valid however long a program keeps
// them; the owner binds the buffer again each time it hands it out (storage and read-only flag).
// A DoubleBufferRO may instead show worksheet cells (a range, minus a second range when given).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hostbridge/excel_range.h"
#include "objectmodel/class_ids.h"

namespace Ambrel::COMSDK {

using DoubleStorage = std::shared_ptr<std::vector<double>>;
using IntegerStorage = std::shared_ptr<std::vector<int32_t>>;
using StringStorage = std::shared_ptr<std::vector<std::wstring>>;

// A new buffer of a double class (DoubleBuffer, DoubleBufferRO) or an integer class (IntegerBuffer,
// IntegerBufferRO, IntegerTypeBuffer, ConeTypeBuffer, DistributionTypeBuffer, IIS_StatusBufferRO,
// DistParam_TypeBufferRO) or a string class (StringBuffer, StringBufferRO), bound to `storage`;
// one reference in *buffer.
HRESULT MakeDoubleBuffer(ClassId id, DoubleStorage storage, bool readOnly, IDispatch** buffer);
HRESULT MakeIntegerBuffer(ClassId id, IntegerStorage storage, bool readOnly, IDispatch** buffer);
HRESULT MakeStringBuffer(ClassId id, StringStorage storage, IDispatch** buffer);
// Binds an existing buffer again (false when it is not a buffer of that element type). The
// read-only flag only matters to the classes that have one.
bool BindDoubleBuffer(IDispatch* buffer, DoubleStorage storage, bool readOnly);
bool BindIntegerBuffer(IDispatch* buffer, IntegerStorage storage, bool readOnly);
// Shows cells in a DoubleBufferRO: element i is cell i + 1 of `range` (row by row), minus cell
// i + 1 of `second` when that is not empty. An empty `range` goes back to the storage.
bool BindRangeBuffer(IDispatch* buffer, const Excel::CExcelRange& range, const Excel::CExcelRange& second);

}  // namespace Ambrel::COMSDK
