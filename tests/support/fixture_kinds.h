// The two spreadsheets a fixture-neutral suite runs against: the scripted fake object model and the
// stand-in spreadsheet itself. Suites take a FixtureKind as their parameter and build the fixture
// with MakeFixture.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/excel_fixture.h"

namespace testsupport {

enum class FixtureKind { fake, live };

std::unique_ptr<ExcelFixture> MakeFixture(FixtureKind kind);
std::string FixtureKindName(const ::testing::TestParamInfo<FixtureKind>& info);

inline auto AllFixtureKinds() { return ::testing::Values(FixtureKind::fake, FixtureKind::live); }

}  // namespace testsupport
