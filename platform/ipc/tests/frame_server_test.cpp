#include "platform/ipc/frame_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/base/testing/test_fixture.h"
#include "platform/ipc/automation_protocol.h"

namespace platform::ipc {
namespace {

class FrameServerTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = runtime;
    unsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    if (!saved_runtime_.empty()) setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
    TempDirTest::TearDown();
  }
  std::string saved_runtime_;
};

// Serves until stopped on a thread of its own, as the editor's loop would; each request is echoed back
// with its first byte counted up.
class Loop {
 public:
  explicit Loop(CFrameServer& server)
      : thread_([this, &server] {
          while (!stop_) {
            pollfd p{server.Fd(), POLLIN, 0};
            if (::poll(&p, 1, 10) > 0)
              served_ += server.Serve([](const Bytes& in, Bytes* out) {
                *out = in;
                if (!out->empty()) ++(*out)[0];
                return !in.empty();
              });
          }
        }) {}
  ~Loop() {
    stop_ = true;
    thread_.join();
  }
  int Served() const { return served_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

Bytes Call(int fd, Bytes request) {
  Bytes reply;
  if (!WriteFrame(fd, request, 2000) || !ReadFrame(fd, 2000, &reply)) return {};
  return reply;
}

TEST_F(FrameServerTest, TwoClientsAtOnceAndAFalseLengthClosesOnlyItsConnection) {
  CFrameServer server;
  ASSERT_TRUE(server.Open("frames-test"));
  Loop loop(server);
  const int a = ConnectLocal("frames-test", 1000);
  const int b = ConnectLocal("frames-test", 1000);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // Calls interleave on the two connections.
  EXPECT_EQ(Call(a, {1, 2}), (Bytes{2, 2}));
  EXPECT_EQ(Call(b, {7}), (Bytes{8}));
  EXPECT_EQ(Call(a, {3}), (Bytes{4}));

  // A length above the limit: the server closes that connection and nothing else.
  const int bad = ConnectLocal("frames-test", 1000);
  ASSERT_GE(bad, 0);
  const uint8_t head[4] = {0xFF, 0xFF, 0xFF, 0x7F};
  ASSERT_EQ(::send(bad, head, 4, MSG_NOSIGNAL), 4);
  Bytes reply;
  EXPECT_FALSE(ReadFrame(bad, 2000, &reply));
  // A request the handler refuses closes its connection without an answer too.
  const int refused = ConnectLocal("frames-test", 1000);
  ASSERT_GE(refused, 0);
  EXPECT_TRUE(Call(refused, {}).empty());
  EXPECT_EQ(Call(b, {9}), (Bytes{10}));
  EXPECT_EQ(Call(a, {5}), (Bytes{6}));

  // A frame that arrives in pieces is answered once whole.
  const Bytes whole{4, 0, 0, 0, 10, 20, 30, 40};
  ASSERT_EQ(::send(a, whole.data(), 6, MSG_NOSIGNAL), 6);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(::send(a, whole.data() + 6, 2, MSG_NOSIGNAL), 2);
  ASSERT_TRUE(ReadFrame(a, 2000, &reply));
  EXPECT_EQ(reply, (Bytes{11, 20, 30, 40}));
  for (int fd : {a, b, bad, refused}) CloseFd(fd);
}

// A client that sends its calls and reads nothing for a while: each Serve returns at once, the answers
// wait in the server's queue (the requests past its limit in the socket), the connection stays, and once
// the client reads, every answer arrives whole and in order. One thread plays both sides, so a Serve
// that waited for the client to read would never see it read.
TEST_F(FrameServerTest, AClientThatDoesNotReadNeverHoldsTheServerAndLosesNoAnswer) {
  CFrameServer server;
  ASSERT_TRUE(server.Open("frames-slow"));
  const int client = ConnectLocal("frames-slow", 1000);
  ASSERT_GE(client, 0);
  // Small calls, large answers: 200 answers of 64 KiB are far more than a socket holds.
  constexpr int kCalls = 200;
  constexpr size_t kAnswer = 64 << 10;
  Bytes calls;
  for (int i = 0; i < kCalls; ++i) calls.insert(calls.end(), {2, 0, 0, 0, uint8_t(i), uint8_t(i >> 8)});
  ASSERT_EQ(::send(client, calls.data(), calls.size(), MSG_NOSIGNAL), ssize_t(calls.size()));
  const CFrameServer::Handler big = [&](const Bytes& in, Bytes* out) {
    out->assign(kAnswer, in[0]);
    (*out)[1] = in[1];
    return true;
  };
  int answered = 0;
  for (int round = 0; round < 20; ++round) answered += server.Serve(big);
  EXPECT_GT(answered, 0);
  EXPECT_LT(answered, kCalls);  // the queue's limit holds the rest back
  EXPECT_EQ(server.ConnectionCount(), 1u);

  // The client reads what has arrived, a piece at a time, and the server serves in between.
  Bytes received;
  int got = 0;
  while (got < kCalls) {
    uint8_t chunk[65536];
    const ssize_t n = ::recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      received.insert(received.end(), chunk, chunk + n);
      const size_t frame = 4 + kAnswer;
      while (received.size() >= frame) {
        const size_t size = size_t(received[0]) | size_t(received[1]) << 8 | size_t(received[2]) << 16;
        ASSERT_EQ(size, kAnswer) << "answer " << got;
        EXPECT_EQ(int(received[4]) | int(received[5]) << 8, got);
        received.erase(received.begin(), received.begin() + long(frame));
        ++got;
      }
      continue;
    }
    pollfd s{server.Fd(), POLLIN, 0};
    ASSERT_GT(::poll(&s, 1, 2000), 0) << "the server has nothing left to send after " << got << " answers";
    answered += server.Serve(big);
  }
  EXPECT_EQ(answered, kCalls);
  // The same connection goes on answering.
  ASSERT_TRUE(WriteFrame(client, Bytes{7, 0}, 1000));
  pollfd s{server.Fd(), POLLIN, 0};
  ASSERT_GT(::poll(&s, 1, 2000), 0);
  EXPECT_EQ(server.Serve(big), 1);
  Bytes reply;
  ASSERT_TRUE(ReadFrame(client, 1000, &reply));
  EXPECT_EQ(reply[0], 7);
  CloseFd(client);
}

TEST(AutomationProtocol, CallsRoundTripAndOnlyCallsOfTheTableDecode) {
  ASSERT_EQ(AutomationMethodAt(70).name, std::string("Rectangle"));
  ASSERT_EQ(AutomationMethodAt(102).name, std::string("Punch"));
  for (int id = 1; id <= kAutomationMethodCount; ++id) EXPECT_EQ(AutomationMethodAt(id).id, id);
  ASSERT_NE(FindAutomationMethod("execute"), nullptr);
  EXPECT_EQ(FindAutomationMethod("execute")->id, 1);
  EXPECT_EQ(FindAutomationMethod("NoSuchMethod"), nullptr);

  const std::vector<AutomationValue> args{{'s', "metal 1", 0}, {'d', "", -1.5}, {'d', "", 2e9}, {'d', "", 0}, {'d', "", 0.001}};
  int id = 0;
  std::vector<AutomationValue> back;
  ASSERT_TRUE(DecodeCall(EncodeCall(70, args), &id, &back));
  EXPECT_EQ(id, 70);
  ASSERT_EQ(back.size(), 5u);
  EXPECT_EQ(back[0].text, "metal 1");
  EXPECT_EQ(back[1].number, -1.5);
  EXPECT_EQ(back[4].number, 0.001);
  ASSERT_TRUE(DecodeCall(EncodeCall(95, {{'h', "", -3}, {'h', "", 4}, {'d', "", 1}, {'d', "", 2}}), &id, &back));
  EXPECT_EQ(back[0].number, -3);

  const Bytes good = EncodeCall(1, {{'s', "zoomfit", 0}});
  struct Case {
    const char* what;
    Bytes frame;
  } bad[] = {
      {"unknown id", EncodeCall(103, {})},
      {"id zero", EncodeCall(0, {})},
      {"too few arguments", EncodeCall(70, {{'s', "m", 0}})},
      {"wrong type", EncodeCall(1, {{'d', "", 1}})},
      {"trailing bytes", [&] { Bytes b = good; b.push_back(0); return b; }()},
      {"cut short", Bytes(good.begin(), good.end() - 2)},
      {"string length past the end", [&] { Bytes b = good; b[5] = 0xFF; return b; }()},
      {"not a call", Bytes{'R', 0, 0}},
      {"BOOL of 2", [] { Bytes b = EncodeCall(65, {{'b', "", 1}}); b.back() = 2; return b; }()},
  };
  for (const Case& c : bad) EXPECT_FALSE(DecodeCall(c.frame, &id, &back)) << c.what;

  AutomationOutcome outcome{};
  bool result = false;
  ASSERT_TRUE(DecodeAnswer(EncodeAnswer(kNotReady, true), &outcome, &result));
  EXPECT_EQ(outcome, kNotReady);
  EXPECT_TRUE(result);
  EXPECT_FALSE(DecodeAnswer(Bytes{'R', 9, 0}, &outcome, &result));
}

TEST_F(FrameServerTest, EndpointsOfEditorsThatEndedAreRemoved) {
  EXPECT_EQ(AutomationEndpointProcess("automation-42"), 42);
  EXPECT_EQ(AutomationEndpointProcess("automation-042"), 0);
  EXPECT_EQ(AutomationEndpointProcess("wnd-42"), 0);
  CFrameServer own;
  ASSERT_TRUE(own.Open(AutomationEndpointName(::getpid())));
  // A socket file left by an editor that was killed (no process of that id runs).
  CLocalEndpoint dead;
  ASSERT_TRUE(dead.Open(AutomationEndpointName(0x3FFFFFF0)));
  const std::string dead_path = EndpointPath(AutomationEndpointName(0x3FFFFFF0));
  ASSERT_EQ(::access(dead_path.c_str(), F_OK), 0);
  EXPECT_EQ(RunningAutomationEndpoints(), std::vector<std::string>{AutomationEndpointName(::getpid())});
  EXPECT_NE(::access(dead_path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace platform::ipc
