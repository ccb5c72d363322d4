// The automation object's methods against the command core (the console's host as the frame).

#include "editor/commands/automation.h"

#include <gtest/gtest.h>

#include "editor/commands/command_interpreter.h"
#include "editor/commands/headless/headless_host.h"
#include "platform/base/log.h"

namespace {

namespace ipc = platform::ipc;


TEST(Automation, EveryMethodWithACommandRunsAWordOfTheTable) {
  CCommandInterpreter interpreter;
  int mapped = 0;
  for (int id = 2; id <= ipc::kAutomationMethodCount; ++id) {
    const char* word = CAutApp::CommandWord(id);
    if (!word) continue;
    ++mapped;
    EXPECT_GE(interpreter.Resolve(word), 0) << ipc::AutomationMethodAt(id).name << " runs " << word;
  }
  // Import, Export, Square, Ellipse, Arc, Rotate, AddVertex and the two error-box switches have none.
  EXPECT_EQ(mapped, ipc::kAutomationMethodCount - 1 - 9);
}

TEST(Automation, ACallBeforeTheFrameExistsRunsNothing) {
  CCommandHost* previous = SetCommandHost(nullptr);
  bool ready = true;
  EXPECT_FALSE(CAutApp::Invoke(28, {}, &ready));
  EXPECT_FALSE(ready);
  SetCommandHost(previous);
}

TEST(Automation, MethodsEchoTheirCommandLine) {
  CHeadlessHost host;
  std::string lines;
  platform::ScopedLogReceiver receiver([&lines](int, std::string_view text) { lines += std::string(text); });
  bool ready = false;
  // Without a project the command itself says what is missing; the method answers FALSE.
  EXPECT_FALSE(CAutApp::Invoke(35, {{'d', "", 0}, {'d', "", 0}, {'d', "", 2.5}, {'d', "", 0}}, &ready));
  EXPECT_TRUE(ready);
  EXPECT_FALSE(CAutApp::Invoke(46, {}));
  EXPECT_TRUE(CAutApp::Invoke(96, {}));
  EXPECT_FALSE(CAutApp::Invoke(73, {{'s', "metal1", 0}, {'d', "", 0}, {'d', "", 0}, {'d', "", 1}, {'d', "", 1}}));
  EXPECT_EQ(lines.find("Command>  Move 0,0 2.5,0\r\n"), 0u) << lines;
  EXPECT_NE(lines.find("Command>  UnGroup\r\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(">  Show ERROR message box.\r\n"), std::string::npos);
  EXPECT_NE(lines.find("Automation>  Ellipse needs Execute with the command line.\r\n"), std::string::npos);
}

}  // namespace
