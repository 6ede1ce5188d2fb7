// The main of every test program. The registry is kept in memory (a test that needs a file sets
// its own), so that a test program run by hand, outside CTest, never writes the user's registry.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("AMBREL_REGISTRY", "", 1);  // read on the registry's first use, which comes later
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
