#pragma once
// The technology editor's tests: a temporary folder that is also the install (its data folder holds
// the shipped default files), and helpers that copy the shipped files beside a technology.

#include <gtest/gtest.h>

#include <string>

#include "platform/base/install.h"
#include "platform/base/testing/test_fixture.h"

class MarloxTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    platform::SetHomeOverride(TempDir());
  }
  void TearDown() override {
    platform::SetHomeOverride("");
    TempDirTest::TearDown();
  }
  static std::string ShippedPath(const std::string& name) {
    return std::string(SUITE_TEST_DATA_DIR) + "/../../../data/vantrix/" + name;
  }
  static std::string FixturePath(const std::string& name) { return std::string(SUITE_TEST_DATA_DIR) + "/" + name; }
  // Copies a shipped default file to `name` in the temporary folder; returns the copy's path.
  std::string CopyShipped(const std::string& file, const std::string& name) {
    return WriteTempFile(name, ReadFileBytes(ShippedPath(file)));
  }
  std::string CopyFixture(const std::string& file, const std::string& name) {
    return WriteTempFile(name, ReadFileBytes(FixturePath(file)));
  }
};
