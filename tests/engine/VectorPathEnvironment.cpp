// Linked into a test program, makes the whole program run on the vector path
// named by VELM_TEST_VECTOR_PATH ("sse2" or "avx2"); unset, the library's
// default (the widest the processor has). A path the processor lacks skips
// every test of the run.

#include "FoldedSums.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class VectorPathEnvironment : public testing::Environment
{
public:
  void SetUp() override
  {
    const char* name = std::getenv("VELM_TEST_VECTOR_PATH");
    if (!name || !*name)
      return;
    const std::string wanted(name);
    if (wanted != "sse2" && wanted != "avx2")
      FAIL() << "VELM_TEST_VECTOR_PATH must be sse2 or avx2, not " << wanted;
    const velm::VectorPath path = wanted == "avx2" ? velm::VectorPath::kAvx2 : velm::VectorPath::kSse2;
    if (!velm::SelectVectorPath(path))
      GTEST_SKIP() << "this processor lacks " << wanted;
  }
};

[[maybe_unused]] testing::Environment* const kEnvironment =
  testing::AddGlobalTestEnvironment(new VectorPathEnvironment);

} // namespace
