/*
 * Checks the script reader and runner in two ways. The in-process tests parse a text, run it
 * against a fake world that writes down each call, and compare the record with the expected lines.
 * The others write the text to a file and start the host program on it as a child process, while
 * the test plays the editor by opening automation endpoints and answering calls on a second
 * thread. What that thread records is compared after it has been joined, apart from atomic
 * counters, which the main thread may read earlier.
 */
#include "platform/script/vbs_script.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/testing/test_fixture.h"
#include "platform/ipc/frame_server.h"

namespace platform::script {
namespace {

namespace ipc = platform::ipc;

// Filled through a plain pointer by the callbacks of FakeWorld, so it has to outlive the world
// made from it.
struct Recorded {
  std::vector<std::string> lines;  // "Method(arg|arg)" per call, "echo: ..." per echo
  int connects = 0;
};

// Gives `result` as the outcome of whatever method is called. `sync` is left unset, which
// RunScript takes as nothing to wait for.
ScriptWorld FakeWorld(Recorded* r, bool result = true) {
  ScriptWorld w;
  w.connect = [r](std::string*) {
    ++r->connects;
    return true;
  };
  w.call = [r, result](int id, const std::vector<ipc::AutomationValue>& args, bool* out, std::string*) {
    std::string line = std::string(ipc::AutomationMethodAt(id).name) + "(";
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) line += "|";
      // Numbers are written as Echo would show them, so 1E3 is recorded as 1000 and a true flag,
      // which arrives as the number 1, as 1.
      line += args[i].type == 's' ? args[i].text : ValueText({Value::kNumber, "", args[i].number});
    }
    r->lines.push_back(line + ")");
    *out = result;
    // True says the call was delivered; what the method itself answered is in `*out`. Returning
    // false here would end the script with an error.
    return true;
  };
  w.echo = [r](const std::string& line) { r->lines.push_back("echo: " + line); };
  w.sleep = [](int) {};
  return w;
}

// One script goes through the accepted forms: a byte order mark, mixed line ends, doubled quotes,
// a continued line, a colon between statements, and calls with and without parentheses. The names
// are declared in one case and the program name is written in lower case, so the test also holds
// the reader to ignoring case.
TEST(VbsScript, TheEditorsStatementsRunInOrder) {
  const char* text =
      "\xEF\xBB\xBFOption Explicit\r\n"
      "Dim Result, k, Name ' the editor's scripts declare their names\r\n"
      "Rem a comment statement\n"
      "Set k = WScript.CreateObject(\"kelvorpro.application\")\n"
      "k.Execute(\"Label \"\"two words\"\" metal1 1,1\")\n"
      "Call k.Rectangle(\"\", 0, 0, _\n"
      "    1.5, 2)\n"
      "k.Move 0, 0, 2.5, -1 : k.ShowRulers True\n"
      "Result = k.Undo\n"
      "WScript.Echo \"undo: \" & Result, 3\n"
      "Name = \"cell\" & 7\n"
      "Result = k.NewCell(Name)\n"
      "k.Repeat \"2\", 3.4, 0.5, 1E3\n"
      "Set k = Nothing\n"
      "WScript.Quit 4\n"
      "WScript.Echo \"not reached\"\n";
  CVbsScript script;
  std::string error;
  ASSERT_TRUE(script.Parse(text, &error)) << error;
  Recorded r;
  EXPECT_EQ(RunScript(script, FakeWorld(&r), &error), 4) << error;
  EXPECT_EQ(r.connects, 1);
  // In the Rectangle line nothing stands before the first bar because its first argument is an
  // empty string. Repeat gets 3 for 3.4, since that parameter takes whole numbers, and 0.5
  // unrounded for the next one. The echo after Quit must be missing.
  EXPECT_EQ(r.lines, (std::vector<std::string>{"Execute(Label \"two words\" metal1 1,1)", "Rectangle(|0|0|1.5|2)",
                                               "Move(0|0|2.5|-1)", "ShowRulers(1)", "Undo()", "echo: undo: True 3",
                                               "NewCell(cell7)", "Repeat(2|3|0.5|1000)"}));
}

TEST(VbsScript, AnythingElseIsRefusedNamingItsLine) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"Set k = CreateObject(\"KelvorPro.Application\")\nIf x Then k.Undo\n", "line 2: unsupported statement"},
      {"Set k = CreateObject(\"KelvorPro.Application\")\nk.Undo\nFor i = 1 To 3\n", "line 3: unsupported statement"},
      {"Set fs = CreateObject(\"Scripting.FileSystemObject\")\n", "line 1: only KelvorPro.Application can be created"},
      {"Set k = CreateObject(\"KelvorPro.Application\")\nk.Frobnicate\n", "line 2: KelvorPro.Application has no method 'frobnicate'"},
      {"Set k = CreateObject(\"KelvorPro.Application\")\nk.Move 1, 2\n", "line 2: Move takes 4 arguments, not 2"},
      {"k.Undo\n", "line 1: 'k' is not the KelvorPro.Application object"},
      {"Set k = CreateObject(\"KelvorPro.Application\")\nSet k = Nothing\nk.Undo\n", "line 3: 'k' is not"},
      {"Option Explicit\nDim k\nSet k = CreateObject(\"KelvorPro.Application\")\nr = k.Undo\n", "line 4: variable is undefined: 'r'"},
      {"Set k = CreateObject(\"KelvorPro.Application\")\nk.Execute(\"open\n", "line 2: unterminated string constant"},
      {"WScript.Shell \"rm\"\n", "line 1: WScript.shell is not supported"},
      {"x = 1 + 2\n", "line 1: unsupported character '+'"},
      {"Set k = CreateObject(\"KelvorPro.Application\")\nk.Execute(\"a\") _\n  _\n  k.Undo\n", "line 2: unsupported statement"},
      {"Execute \"deltree\"\n", "line 1: unsupported statement"},
  };
  for (const auto& c : cases) {
    CVbsScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(c.text, &error)) << c.text;
    // The message has to begin with the expected text, not merely contain it; an entry may leave
    // off the end, as the one for `'k' is not` does.
    EXPECT_EQ(error.find(c.says), 0u) << c.text << " said " << error;
  }
}

// Kinds of arguments are checked when a call is reached, not in Parse, so both scripts parse and
// the calls before the bad one have already gone out.
TEST(VbsScript, ArgumentsOfTheWrongKindFailAtTheirCall) {
  CVbsScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("Set k = CreateObject(\"KelvorPro.Application\")\nk.Undo\nk.ZoomScale \"big\"\nk.Redo\n", &error));
  Recorded r;
  EXPECT_EQ(RunScript(script, FakeWorld(&r), &error), 1);
  EXPECT_EQ(error, "line 3: type mismatch in ZoomScale");
  // Undo ran before the mismatch and Redo, which follows it, did not.
  EXPECT_EQ(r.lines, std::vector<std::string>{"Undo()"});
  // The same object is parsed again, which replaces the first script. 40000 is above 32767, the
  // largest value a whole-number parameter takes.
  ASSERT_TRUE(script.Parse("Set k = CreateObject(\"KelvorPro.Application\")\nk.UnBindLibraryByNumber 40000\n", &error));
  EXPECT_EQ(RunScript(script, FakeWorld(&r), &error), 1);
  EXPECT_EQ(error, "line 2: overflow in UnBindLibraryByNumber");
}

// Runs the real host program on a script file in the test's temporary folder, with the two
// environment variables that steer it to an editor taken out of the way and put back afterwards.
class WscriptProgram : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    for (const char* name : {"XDG_RUNTIME_DIR", "KELVOR_AUTOMATION"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    // The endpoints go under the test's own profile folder.
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("KELVOR_AUTOMATION");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    TempDirTest::TearDown();
  }
  // Gives the program's exit status and puts what it wrote in `*out`. The tests expect 0 for a
  // script that ran to its end, 1 for a failure while running and 2 for a refused script.
  int Run(const std::string& text, std::string* out) {
    const std::string script = TempPath("s.vbs");
    platform::WriteWholeFile(script, text);
    platform::StartOptions options;
    options.output_file = TempPath("out.txt");
    const int status = platform::RunProcess(WSCRIPT, {script}, options);
    *out = ReadFileBytes(options.output_file);
    return status;
  }
  // Serves the calls made to `server` on a thread of its own until `stop`: `answer` takes each call's
  // method id and arguments and gives its result.
  using Answer = std::function<bool(int id, const std::vector<ipc::AutomationValue>& args)>;
  // The caller keeps `server` and `stop` alive until it has set `stop` and joined the thread.
  // `answer` runs on that thread, so plain data it writes may be read by the test only after the
  // join.
  static std::thread Serve(ipc::CFrameServer* server, std::atomic<bool>* stop, Answer answer) {
    return std::thread([server, stop, answer] {
      while (!*stop) {
        pollfd p{server->Fd(), POLLIN, 0};
        // Waiting at most 10 ms at a time lets the loop see `stop` soon after it is set, even when
        // no call comes.
        if (::poll(&p, 1, 10) <= 0) continue;
        server->Serve([&](const ipc::Bytes& request, ipc::Bytes* reply) {
          int id = 0;
          std::vector<ipc::AutomationValue> args;
          if (!ipc::DecodeCall(request, &id, &args)) return false;
          *reply = ipc::EncodeAnswer(ipc::kAnswered, answer(id, args));
          return true;
        });
      }
    });
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

// The first run has no endpoint to find and fails at CreateObject. The later ones have a server,
// so an empty record for the refused script shows that parsing comes before any call.
TEST_F(WscriptProgram, WithoutAnEditorItFailsAndARefusedScriptRunsNothing) {
  std::string out;
  EXPECT_EQ(Run("Set k = CreateObject(\"KelvorPro.Application\")\nk.Undo\n", &out), 1);
  EXPECT_NE(out.find("line 1: cannot create KelvorPro.Application: no editor is running"), std::string::npos) << out;

  ipc::CFrameServer server;
  ASSERT_TRUE(server.Open(ipc::AutomationEndpointName(platform::CurrentProcessId())));
  std::vector<std::string> calls;
  std::atomic<bool> stop{false};
  std::thread loop = Serve(&server, &stop, [&](int id, const std::vector<ipc::AutomationValue>& args) {
    calls.push_back(ipc::AutomationMethodAt(id).name + (args.empty() ? std::string() : " " + args[0].text));
    // Method 29 answers False and the others True; the last script echoes the result of Redo, and
    // the expected output is False.
    return id != 29;
  });
  // The bad statement is the last one, after three good ones, so a host that ran statements while
  // reading would have left calls in the record.
  EXPECT_EQ(Run("Set k = CreateObject(\"KelvorPro.Application\")\nk.Execute(\"zoomfit\")\nk.Undo\nk.Redo :  Print\n", &out), 2);
  EXPECT_NE(out.find("s.vbs: line 4: unsupported statement; nothing was run"), std::string::npos) << out;
  EXPECT_EQ(Run("Dim r\nSet k = CreateObject(\"KelvorPro.Application\")\nk.Execute(\"zoomfit\")\nr = k.Redo\nWScript.Echo r\n", &out), 0);
  EXPECT_EQ(out, "False\n");
  stop = true;
  loop.join();
  // These are the calls of the last script alone, so the refused one sent none.
  EXPECT_EQ(calls, (std::vector<std::string>{"Execute zoomfit", "Redo"}));
}

// A script long enough to be read into the host's pool of large blocks, with more calls than the host
// leaves unanswered at a time, reads as the same script does in process: the same calls with the same
// texts, in order, and a refusal naming the same line, with nothing run.
TEST_F(WscriptProgram, ALongScriptRunsAsItReadsInProcess) {
  std::string script = "Option Explicit\nDim k, r\nSet k = CreateObject(\"KelvorPro.Application\")\n";
  // The odd steps scatter continued lines, colons, comments and mixed line ends through the text.
  // 997 is hit 41 times with two more calls each, and 1999 is hit 21 times with one, which makes
  // 40000 + 82 + 21 = 40103 calls.
  for (int i = 0; i < 40000; ++i) {
    script += "k.Execute(\"Rectangle metal1 " + std::to_string(i) + ",0 " + std::to_string(i + 1) + ".5,2\")\n";
    if (i % 997 == 0) script += "k.Execute(\"Label \"\"two words\"\" metal1 " + std::to_string(i) + ",1\") _\n : r = k.Undo\n";
    if (i % 1999 == 0) script += "k.Move 0, 0, _\n  2.5, " + std::to_string(i) + " ' a comment\r\n";
  }
  CVbsScript in_process;
  std::string error;
  ASSERT_TRUE(in_process.Parse(script, &error)) << error;
  Recorded expected;
  // The in-process run gives the record that the served calls are held against at the end.
  ASSERT_EQ(RunScript(in_process, FakeWorld(&expected), &error), 0) << error;

  ipc::CFrameServer server;
  ASSERT_TRUE(server.Open(ipc::AutomationEndpointName(platform::CurrentProcessId())));
  Recorded served;
  std::atomic<size_t> count{0};
  std::atomic<bool> stop{false};
  std::thread loop = Serve(&server, &stop, [&](int id, const std::vector<ipc::AutomationValue>& args) {
    bool result = false;
    // A world is made anew for each call, but all of them write to the same `served`, in the form
    // used for `expected`, so the two lists compare directly.
    FakeWorld(&served).call(id, args, &result, nullptr);
    ++count;
    return result;
  });
  std::string out;
  EXPECT_EQ(Run(script, &out), 0) << out;
  // Taken between the two runs, so that the check against it at the end proves the second run
  // added no call.
  const size_t ran = count;
  // One line from the end, continued from the line before it.
  const int last = int(std::count(script.begin(), script.end(), '\n'));
  // The two joined lines read as one statement with words left over, which is refused under the
  // number of the first, `last + 1`.
  EXPECT_EQ(Run(script + "k.Undo _\n  k.Redo\n", &out), 2);
  stop = true;
  loop.join();
  EXPECT_NE(out.find("s.vbs: line " + std::to_string(last + 1) + ": unsupported statement; nothing was run"), std::string::npos)
      << out;
  EXPECT_EQ(count, ran);
  EXPECT_EQ(served.lines, expected.lines);
  EXPECT_GT(expected.lines.size(), 40000u);
}

// With two editors running, a script names the one it drives; without the name it is refused, naming
// both.
TEST_F(WscriptProgram, TwoEditorsNeedTheNameOfOne) {
  // Nothing serves either endpoint during the first run; the host has to refuse from finding two
  // of them.
  ipc::CFrameServer own, other;
  // The test's own process and its parent stand for two running editors.
  const std::string a = ipc::AutomationEndpointName(platform::CurrentProcessId());
  const std::string b = ipc::AutomationEndpointName(int(::getppid()));
  ASSERT_TRUE(own.Open(a));
  ASSERT_TRUE(other.Open(b));
  std::string out;
  const std::string script = "Set k = CreateObject(\"KelvorPro.Application\")\nk.Undo\n";
  EXPECT_EQ(Run(script, &out), 1);
  EXPECT_NE(out.find("several editors are running"), std::string::npos) << out;
  EXPECT_NE(out.find(a), std::string::npos);
  EXPECT_NE(out.find(b), std::string::npos);
  std::atomic<int> served{0};
  std::atomic<bool> stop{false};
  // Only `other` is served, so a host that went to `own` would get no answer and the run could not
  // succeed.
  std::thread loop([&] {
    while (!stop) {
      pollfd p{other.Fd(), POLLIN, 0};
      if (::poll(&p, 1, 10) > 0)
        served += other.Serve([](const ipc::Bytes&, ipc::Bytes* reply) {
          *reply = ipc::EncodeAnswer(ipc::kAnswered, true);
          return true;
        });
    }
  });
  // The child process gets the choice through its environment.
  setenv("KELVOR_AUTOMATION", b.c_str(), 1);
  EXPECT_EQ(Run(script, &out), 0) << out;
  unsetenv("KELVOR_AUTOMATION");
  stop = true;
  loop.join();
  EXPECT_EQ(served, 1);
}

// An editor that answers each call on its own as it reads it never waits long on a host writing a long
// batch: the host takes the answers in while it writes, so neither waits on the other's full socket.
TEST_F(WscriptProgram, AHostWritingALongBatchTakesItsAnswersInMeanwhile) {
  ipc::CLocalEndpoint endpoint;
  ASSERT_TRUE(endpoint.Open(ipc::AutomationEndpointName(platform::CurrentProcessId())));
  std::atomic<int> answered{0};
  std::atomic<bool> lost{false};
  std::thread editor([&] {
    int fd = -1;
    // Waits up to 3000 times 10 ms, about 30 seconds, for the host to connect. If it does not, the
    // thread ends with `answered` at 0 and the last check fails.
    for (int i = 0; i < 3000 && fd < 0; ++i) {
      pollfd p{endpoint.Fd(), POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) fd = endpoint.Accept();
    }
    if (fd < 0) return;
    ipc::Bytes request;
    while (ipc::ReadFrame(fd, 10000, &request)) {
      // A host that wrote its whole batch before reading would let the answers fill the socket;
      // this write would then run into its time limit and set `lost`.
      if (!ipc::WriteFrame(fd, ipc::EncodeAnswer(ipc::kAnswered, true), 2000)) {
        lost = true;
        break;
      }
      ++answered;
    }
    ipc::CloseFd(fd);
  });
  // 6000 calls of 300 characters make about 1.8 million characters of text, meant to be far more
  // than a socket holds at once.
  const int calls = 6000;
  std::string script = "Set k = CreateObject(\"KelvorPro.Application\")\n";
  const std::string text(300, 'x');
  for (int i = 0; i < calls; ++i) script += "k.Execute(\"" + text + "\")\n";
  std::string out;
  EXPECT_EQ(Run(script, &out), 0) << out;
  editor.join();
  EXPECT_FALSE(lost);
  // At least, not exactly: the loop answers and counts whatever frame it reads, whether or not it
  // is a call.
  EXPECT_GE(answered, calls);
}

}  // namespace
}  // namespace platform::script
