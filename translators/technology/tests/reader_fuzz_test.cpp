// The Cadence reader's fuzz entry point over the sample files and a few thousand mutations of them.
#include <gtest/gtest.h>

#include "platform/base/files.h"
#include "platform/base/testing/fuzz_driver.h"

namespace cadence_fuzz {
int FuzzOne(const uint8_t* data, size_t size);
}

namespace {

TEST(ReaderFuzz, CadenceFiles) {
  std::vector<std::string> seeds;
  for (const char* name : {"sample.tf", "sample_rules.tf", "sample.drf", "syntax_error.tf"}) {
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(SUITE_TEST_DATA_DIR) + "/" + name, &bytes)) << name;
    seeds.push_back(bytes);
  }
  EXPECT_EQ(platform::testing::RunFuzzCorpus(cadence_fuzz::FuzzOne, seeds, 3000), 3004);
}

}  // namespace
