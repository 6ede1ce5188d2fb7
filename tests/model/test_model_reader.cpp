// The model reader: hidden names into the in-memory model, its guarded and required reads, and the
// model left as it was when a required name is missing.
#include "memory_fixture.h"

namespace modeltest {
namespace {

class ModelReader : public MemoryTest {
 protected:
  void ProductMix() {
    Name(L"solver_opt", L"=Sheet1!$F$12");
    Name(L"solver_typ", L"=1");
    Name(L"solver_adj", L"=Sheet1!$B$4:$D$4");
    Name(L"solver_num", L"=1");
    Name(L"solver_lhs1", L"=Sheet1!$E$8:$E$10");
    Name(L"solver_rel1", L"=1");
    Name(L"solver_rhs1", L"=Sheet1!$F$8:$F$10");
    Name(L"solver_eng", L"=2");
  }
};

TEST_F(ModelReader, ReadsTheProductMix) {
  ProductMix();
  const Outcome o = Do(L"read");
  ASSERT_EQ(o.result, 1) << Narrow(o.text);
  EXPECT_EQ(o.text,
            L"objective\t$F$12\t\t\n"
            L"goal\t1\t\n"
            L"mode\t0\n"
            L"var\t$B$4:$D$4\t\t1\t\t\n"
            L"con\t$E$8:$E$10\t1\t$F$8:$F$10\t\t1\t\t\n");
}

TEST_F(ModelReader, WriteLeavesTheNames) {
  ProductMix();
  const auto before = Names();
  ASSERT_EQ(Do(L"read").result, 1);
  const Outcome w = Do(L"write");
  ASSERT_EQ(w.result, 1) << Narrow(w.text);
  auto after = Names();
  for (const auto& [name, text] : before) EXPECT_EQ(after[name], text) << Narrow(name);
  for (const auto& [name, text] : after) std::printf("%s %s\n", Narrow(name).c_str(), Narrow(text).c_str());
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace modeltest
