// The simplex engine's entry points as the fake host's runner takes them.
#include "engine_fixture.h"

namespace simplex_test {

fakehost::EngineEntries SimplexEntries() {
  return {&SimplexLoad, &SimplexSetup, &SimplexSolve, &SimplexFinish, &BuiltinEngineFree};
}

}  // namespace simplex_test
