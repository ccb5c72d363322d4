/*
 * Loads test plugins by path and checks symbol look-up, the one copy that two loads share, the
 * move of a loaded library and the text that a failed load leaves behind.
 */
#include "platform/base/dynamic_library.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DynamicLibrary, LoadsByAbsolutePathAndSharesGlobalsBetweenLoads) {
  CDynamicLibrary first, second;
  ASSERT_TRUE(first.Load(BASE_TEST_PLUGIN)) << first.Error();
  ASSERT_TRUE(second.Load(BASE_TEST_PLUGIN)) << second.Error();
  auto counter_a = first.Function<int (*)()>("PluginCounter");
  auto counter_b = second.Function<int (*)()>("PluginCounter");
  ASSERT_NE(counter_a, nullptr);
  // The count must start at zero here, so nothing in this process may have called the plugin
  // before while it stayed loaded.
  EXPECT_EQ(counter_a(), 1);
  EXPECT_EQ(counter_b(), 2) << "two loads share one copy";
  EXPECT_EQ(first.Symbol("NoSuchFunction"), nullptr);
  EXPECT_NE(first.Error().find("NoSuchFunction"), std::string::npos);
  first.Unload();
  EXPECT_FALSE(first.IsLoaded());
  // counter_b came from the second object, whose hold keeps the code mapped after the first lets
  // go.
  EXPECT_EQ(counter_b(), 3) << "still loaded through the second";
  CDynamicLibrary moved(std::move(second));
  EXPECT_TRUE(moved.IsLoaded());
  EXPECT_FALSE(second.IsLoaded());
}

TEST(DynamicLibrary, FailuresCarryTheLoadersText) {
  struct Case { std::string path; const char* fragment; };
  const Case cases[] = {
      {"platform_base_test_plugin.so", "not an absolute path"},
      {"/no/such/library.so", "/no/such/library.so"},
      {BASE_TEST_PLUGIN_UNRESOLVED, "SymbolThatNothingDefines"},
  };
  for (const Case& c : cases) {
    CDynamicLibrary lib;
    EXPECT_FALSE(lib.Load(c.path)) << c.path;
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_NE(lib.Error().find(c.fragment), std::string::npos) << lib.Error();
  }
}
