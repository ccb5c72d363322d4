/*
 * Exercises record endpoints over real sockets within one process. A Server thread plays the
 * receiving program while the test's thread sends, so both halves of a SendRecord call run at
 * once. The fixture moves the private folder away from the user's runtime folder, and the other
 * tests check the peer's user, the folder's mode and the reuse of endpoint names.
 */
#include "platform/ipc/record_endpoint.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/base/testing/test_fixture.h"

namespace platform::ipc {
namespace {

// Clears the runtime variable only after the base SetUp, and puts it back before the base
// TearDown.
class RecordEndpointTest : public platform::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The endpoints go under the test's own profile folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = runtime;
    unsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    if (!saved_runtime_.empty()) setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
    TempDirTest::TearDown();
  }
  std::string saved_runtime_;
};

// Serves `endpoint` on a thread of its own until stopped, as a receiving program's loop would.
class Server {
 public:
  // The thread keeps a reference to the endpoint, so the endpoint must be declared before its
  // Server and outlive it.
  explicit Server(CRecordEndpoint& endpoint)
      : thread_([this, &endpoint] {
          while (!stop_) {
            pollfd p{endpoint.Fd(), POLLIN, 0};
            // The 20 ms limit lets the loop look at stop_ again even when no connection comes; an
            // endless poll would hang the destructor's join.
            if (::poll(&p, 1, 20) > 0) endpoint.Serve();
          }
        }) {}
  ~Server() {
    stop_ = true;
    thread_.join();
  }

 private:
  // Declared before thread_ so that it is initialized before the thread starts reading it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(RecordEndpointTest, ARecordArrivesWholeAndItsReplyComesBackBeforeTheSendReturns) {
  const uint32_t parent = MakeWindowHandle(::getpid(), 1), child = MakeWindowHandle(::getpid(), 2);
  EXPECT_EQ(parent, (uint32_t(::getpid()) << 8) | 1u);
  CRecordEndpoint receiver, sender;
  Bytes got;
  uint32_t got_from = 0;
  ASSERT_TRUE(receiver.Open(parent, [&](uint32_t from, const Bytes& record, const Reply& reply) {
    got = record;
    got_from = from;
    // The record's size picks the outcome: three bytes are refused without a reply, other sizes
    // are answered with eight bytes.
    if (record.size() == 3) return false;  // refused
    return reply(Bytes{0, 0, 0, 0, 1, 0, 0, 0});
  }));
  std::vector<Bytes> replies;
  ASSERT_TRUE(sender.Open(child, [&](uint32_t from, const Bytes& record, const Reply&) {
    EXPECT_EQ(from, parent);
    replies.push_back(record);
    return true;
  }));
  Server serving(receiver);
  Bytes record(5368);
  // The bytes run 0, 7, 14 and wrap at 256 (index 37 gives 3), so lost or shifted bytes would show
  // in the comparison.
  for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i * 7);
  EXPECT_EQ(SendRecord(parent, child, record, 2000, &sender), SendResult::kHandled);
  // The handler filled these before its verdict was sent, and SendRecord returned only on that
  // verdict.
  EXPECT_EQ(got, record);
  EXPECT_EQ(got_from, child);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], (Bytes{0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(SendRecord(parent, child, Bytes{1, 2, 3}, 2000, &sender), SendResult::kRefused);
  // Nobody listens as this handle.
  EXPECT_EQ(SendRecord(MakeWindowHandle(::getpid(), 9), child, record, 200), SendResult::kNoReceiver);
}

TEST(PeerCheck, APeerOfAnotherUserIsRefused) {
  int fds[2];
  // Both ends belong to this process, so the peer's user is known without a second account; the
  // uid plus one below plays the other user.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  EXPECT_TRUE(PeerIsSameUser(fds[0]));
  EXPECT_TRUE(PeerIsUser(fds[0], ::getuid()));
  EXPECT_FALSE(PeerIsUser(fds[0], ::getuid() + 1));
  EXPECT_FALSE(PeerIsUser(-1, ::getuid()));
  CloseFd(fds[0]);
  CloseFd(fds[1]);
}

TEST_F(RecordEndpointTest, PrivateFolderAndStaleEndpoints) {
  const std::string folder = PrivateFolder();
  ASSERT_FALSE(folder.empty());
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A folder others may enter is refused.
  ::chmod(folder.c_str(), 0755);
  std::string error;
  // The folder is refused as it stands, not quietly set back to 0700, and the reason is reported.
  EXPECT_TRUE(PrivateFolder(&error).empty());
  EXPECT_FALSE(error.empty());
  ::chmod(folder.c_str(), 0700);
  // A left-over socket file of an ended program is replaced; a live endpoint is not taken over.
  const uint32_t handle = MakeWindowHandle(::getpid(), 3);
  {
    CLocalEndpoint stale;
    ASSERT_TRUE(stale.Open(EndpointName(handle)));
    CLocalEndpoint second;
    // The first endpoint is still listening here, so the name must stay with it.
    EXPECT_FALSE(second.Open(EndpointName(handle)));
  }
  // The block's end has destroyed the earlier listener, so the same handle can be opened again.
  CRecordEndpoint fresh;
  EXPECT_TRUE(fresh.Open(handle, [](uint32_t, const Bytes&, const Reply&) { return true; }));
  // Frames above the limit are refused before anything is sent.
  EXPECT_FALSE(WriteFrame(-1, Bytes(kMaxFrame + 1), 10));
}

}  // namespace
}  // namespace platform::ipc
