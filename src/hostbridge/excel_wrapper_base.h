// The construction and assignment every wrapper of the spreadsheet's objects shares with
// Excel::CDispatchDriver.
#pragma once

#include "hostbridge/dispatch_driver.h"

// Gives a wrapper class its default, pointer-taking and copy constructors, its assignment and its
// destructor. Assignment goes through AssignFrom instead of the memberwise default; Base must
// offer a constructor taking (IDispatch*, BOOL) and a virtual destructor, or the override fails to
// compile.
#define EXCEL_WRAPPER_BASICS(Class, Base)                                      \
  Class() = default;                                                           \
  Class(IDispatch* dispatch, BOOL autoRelease) : Base(dispatch, autoRelease) {} \
  Class(const Class& other) = default;                                         \
  Class& operator=(const Class& other) {                                       \
    AssignFrom(other);                                                         \
    return *this;                                                              \
  }                                                                            \
  ~Class() override = default;
