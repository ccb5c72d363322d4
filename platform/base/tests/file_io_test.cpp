/*
 * Tests the reading and writing of files in a temporary folder. The readers get text with mixed
 * line ends, very long lines and paths that are not regular files. The atomic writer goes through
 * open, write, optional patch and commit, and the tests check that the target keeps its old bytes
 * until a commit succeeds, whether a write fails, is abandoned or its process is killed. The last
 * tests leave temporary files of living and dead processes to see which of them the next write
 * removes.
 */
#include "platform/base/file_io.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/atomic_write.h"
#include "platform/base/files.h"
#include "platform/base/process.h"
#include "platform/base/text.h"
#include "platform/base/testing/test_fixture.h"

using namespace platform;

namespace {

// ReadLine returns false at the end as well as on an error, so a caller that must tell them apart
// asks Failed() afterwards.
std::vector<std::string> ReadAllLines(CLineReader& reader) {
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(&line)) lines.push_back(line);
  return lines;
}

// Removes the write fault hook whatever way the test ends.
struct ScopedFaultHook {
  explicit ScopedFaultHook(WriteFaultHook hook) { SetWriteFaultHook(std::move(hook)); }
  ~ScopedFaultHook() { SetWriteFaultHook({}); }
};

}  // namespace

class FileIoTest : public platform::testing::TempDirTest {};

TEST_F(FileIoTest, LineReaderAcceptsBothLineEndsAndKeepsOtherCarriageReturns) {
  struct Case { std::string text; std::vector<std::string> lines; };
  // A carriage return is dropped only directly before a newline. A final piece without a newline
  // counts as a line, so the return after "tail" stays, while an empty text has no lines and a
  // lone newline makes one empty line.
  const Case cases[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"SECTION\r\n\r\nlast", {"SECTION", "", "last"}},
      {"mid\rcr\n", {"mid\rcr"}},
      {"", {}},
      {"\n", {""}},
      {"tail\r", {"tail\r"}},
  };
  for (const Case& c : cases) {
    CLineReader from_text;
    from_text.OpenText(c.text);
    EXPECT_EQ(ReadAllLines(from_text), c.lines) << c.text;
    CLineReader from_file;
    ASSERT_TRUE(from_file.Open(WriteTempFile("lines.txt", c.text)));
    EXPECT_EQ(ReadAllLines(from_file), c.lines) << c.text;
    EXPECT_FALSE(from_file.Failed());
  }
}

TEST_F(FileIoTest, LineReaderReturnsWholeLinesOfAnyLength) {
  // Lines longer than the reader's buffer, and a CR LF split across two reads.
  std::string long_line(200000, 'x');
  std::string text = long_line + "\r\n" + std::string(65535, 'y') + "\r\nshort";
  CLineReader reader;
  ASSERT_TRUE(reader.Open(WriteTempFile("long.txt", text)));
  std::vector<std::string> lines = ReadAllLines(reader);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], long_line);
  EXPECT_EQ(lines[1], std::string(65535, 'y'));
  EXPECT_EQ(lines[2], "short");
  // The last line counts although no newline ends it.
  EXPECT_EQ(reader.LineNumber(), 3);
  std::string error;
  CLineReader missing;
  EXPECT_FALSE(missing.Open(TempPath("none"), &error));
  EXPECT_NE(error.find("none"), std::string::npos);
}

// A suite file named by a project or a technology may be anything: only regular files are read, none
// of the readers waits on a FIFO, and an endless device gives a message instead of growing memory.
TEST_F(FileIoTest, ReadersOpenRegularFilesOnly) {
  const std::string fifo = TempPath("pipe");
  // Opening a FIFO to read normally blocks until a writer comes, and none does here, so a reader
  // without the check would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = TempPath("folder");
  ASSERT_TRUE(CreateFolders(folder));
  for (const std::string& path : {fifo, folder, std::string("/dev/zero"), std::string("/dev/null")}) {
    // The old content shows that a failed read empties the result instead of leaving stale bytes.
    std::string bytes = "old", error;
    EXPECT_FALSE(ReadWholeFile(path, &bytes, &error)) << path;
    EXPECT_TRUE(bytes.empty()) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    CLineReader lines;
    EXPECT_FALSE(lines.Open(path, &error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    std::string line;
    EXPECT_FALSE(lines.ReadLine(&line)) << path;
    CBinaryFileReader binary;
    EXPECT_FALSE(binary.Open(path, &error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  // Kernel files report no size; they are read to their end all the same.
  std::string status;
  EXPECT_TRUE(ReadWholeFile("/proc/self/status", &status));
  EXPECT_NE(status.find("Name:"), std::string::npos);
}

TEST_F(FileIoTest, LineReaderRefusesALineBeyondItsBound) {
  const std::string path = WriteTempFile("long.txt", "short\n" + std::string(300000, 'x') + "\nafter\n");
  CLineReader reader;
  reader.SetMaxLineLength(100000);
  ASSERT_TRUE(reader.Open(path));
  std::string line;
  ASSERT_TRUE(reader.ReadLine(&line));
  EXPECT_EQ(line, "short");
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_TRUE(reader.Failed());
  EXPECT_NE(reader.Error().find("line 2 is longer than 100000 bytes"), std::string::npos) << reader.Error();
  EXPECT_NE(reader.Error().find(path), std::string::npos) << reader.Error();
  // Within the bound the same line is read whole.
  CLineReader generous;
  ASSERT_TRUE(generous.Open(path));
  EXPECT_EQ(ReadAllLines(generous).size(), 3u);
  EXPECT_FALSE(generous.Failed());
}

TEST_F(FileIoTest, WriterUsesTheLineEndOfTheFormat) {
  CTextFileWriter crlf;
  ASSERT_TRUE(crlf.Open(TempPath("a.tec"), kLineEndCrLf));
  crlf.WriteLine("[Layers]");
  crlf.WriteLineF("Scale=%.3f", 0.5);
  ASSERT_TRUE(crlf.Close());
  EXPECT_EQ(ReadFileBytes(TempPath("a.tec")), "[Layers]\r\nScale=0.500\r\n");
  CTextFileWriter lf;
  ASSERT_TRUE(lf.Open(TempPath("b.log")));
  lf.WriteLine("one");
  lf.Write("two");
  ASSERT_TRUE(lf.Close());
  EXPECT_EQ(ReadFileBytes(TempPath("b.log")), "one\ntwo");
}

TEST_F(FileIoTest, AtomicWriteFailingHalfWayLeavesTheOldFileByteIdentical) {
  std::string old_bytes(100000, '\0');
  // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, zero and line
  // ends among them.
  for (size_t i = 0; i < old_bytes.size(); ++i) old_bytes[i] = static_cast<char>(i * 7);
  std::string path = WriteTempFile("layout.1", old_bytes);
  std::string new_bytes(300000, 'N');
  // The limits stop the write at once, after one byte, half way and one byte short of the 300000.
  for (size_t limit : {size_t{0}, size_t{1}, size_t{150000}, size_t{299999}}) {
    // The "disk" fills up after `limit` bytes of the new file.
    ScopedFaultHook hook([limit](uint64_t offset, size_t size) -> size_t {
      // The hook returns how many bytes may go through. With a limit of 150000, a request of 65536
      // bytes at offset 131072 gets 18928, and a request from 150000 on gets 0.
      if (offset >= limit) return 0;
      return std::min<uint64_t>(size, limit - offset);
    });
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path));
    bool wrote = true;
    for (size_t at = 0; at < new_bytes.size() && wrote; at += 65536)
      wrote = file.Write(new_bytes.data() + at, std::min<size_t>(65536, new_bytes.size() - at));
    EXPECT_FALSE(wrote) << limit;
    // A failed write must make the later commit fail too, or a cut file would replace the good
    // one.
    EXPECT_FALSE(file.Commit()) << limit;
    EXPECT_NE(file.Error().find("layout.1"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(path), old_bytes) << limit;
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(TempDir(), "*", &entries));
    EXPECT_EQ(entries.size(), 2u) << "a temporary file was left behind";  // layout.1 and profile/
  }
  std::string error;
  // The hook went out of scope with the loop, so the same bytes now go through.
  ASSERT_TRUE(AtomicWriteFile(path, new_bytes, &error)) << error;
  EXPECT_EQ(ReadFileBytes(path), new_bytes);
}

TEST_F(FileIoTest, AtomicWriteRefusesReadOnlyTargetsAndMissingFolders) {
  std::string path = WriteTempFile("process.tec", "old");
  // Renaming over a file needs rights on the folder, not on the file, so a replacement could
  // succeed unless the writer looks at the mode itself.
  chmod(path.c_str(), 0444);
  std::string error;
  EXPECT_FALSE(AtomicWriteFile(path, "new", &error));
  EXPECT_NE(error.find("read-only"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_FALSE(AtomicWriteFile(TempPath("no/folder/x"), "new", &error));
  EXPECT_NE(error.find("no/folder/x"), std::string::npos);
  EXPECT_FALSE(AtomicWriteFile(TempDir(), "new", &error));
}

TEST_F(FileIoTest, AtomicWriteKeepsModeMakesBackupAndPatchesBack) {
  std::string path = WriteTempFile("layout.1", "old contents");
  chmod(path.c_str(), 0640);
  AtomicWriteOptions options;
  options.backup_path = TempPath("layout.bak");
  WriteTempFile("layout.bak", "older backup");
  CAtomicFile file;
  ASSERT_TRUE(file.Open(path, options));
  ASSERT_TRUE(file.Write("HDR0body"));
  ASSERT_TRUE(file.WriteAt(0, "HDR1", 4));
  // Eight bytes are written, and this patch would end at 6 + 3 = 9.
  EXPECT_FALSE(file.WriteAt(6, "xyz", 3));  // beyond what was written
  EXPECT_FALSE(file.Commit());  // the failed patch poisons the file
  EXPECT_EQ(ReadFileBytes(path), "old contents");
  // Opening the same object again clears the failure, and the backup replaces the older one once
  // the commit succeeds.
  ASSERT_TRUE(file.Open(path, options));
  ASSERT_TRUE(file.Write("HDR0body"));
  ASSERT_TRUE(file.WriteAt(0, "HDR1", 4));
  ASSERT_TRUE(file.Commit()) << file.Error();
  EXPECT_EQ(ReadFileBytes(path), "HDR1body");
  EXPECT_EQ(ReadFileBytes(TempPath("layout.bak")), "old contents");
  FileInfo info;
  ASSERT_TRUE(GetFileInfo(path, &info));
  EXPECT_EQ(info.mode, 0640u);
}

TEST_F(FileIoTest, AbandonedWriteLeavesNothing) {
  {
    CAtomicFile file;
    ASSERT_TRUE(file.Open(TempPath("never")));
    ASSERT_TRUE(file.Write("x"));
  }
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(TempDir(), "*", &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "profile");
}

namespace {

// A process id that no process has now: a child that has ended and been reaped.
int DeadPid() {
  // The child leaves through _exit so that it runs no exit handlers and flushes no buffers copied
  // from the parent. Until waitpid reaps it, its id would still be taken.
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return static_cast<int>(pid);
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<FolderEntry> entries;
  ListFolder(folder, "*", &entries);
  std::vector<std::string> names;
  for (const FolderEntry& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(FileIoTest, TheNextWriteClearsTemporariesOfDeadWritersOnly) {
  const int64_t an_hour_ago_ns = (static_cast<int64_t>(time(nullptr)) - 3600) * 1000000000;
  const int dead = DeadPid();
  // A temporary goes only if its name fits the pattern, its writer is dead and it is older than
  // this process; each row that stays breaks one of these.
  struct Case {
    std::string name;
    bool old;
    bool stays;
  } cases[] = {
      {StrFormat(".layout.1.tmp%d-0", dead), true, false},          // killed mid-write
      {StrFormat(".project.prj.tmp%d-7", dead), true, false},       // any target of the folder
      {StrFormat(".layout.1.tmp%d-1", dead), false, true},          // written since this process began
      {StrFormat(".layout.1.tmp%d-2", int(getppid())), true, true},  // its writer lives
      {StrFormat(".layout.1.tmp%d-3", int(getpid())), true, true},   // our own
      {StrFormat("layout.1.tmp%d-4", dead), true, true},            // not our pattern
      {StrFormat(".layout.1.tmpx%d-5", dead), true, true},
  };
  for (const Case& c : cases) WriteTempFile("cell/" + c.name, std::string(100, 'x'));
  for (const Case& c : cases) {
    if (c.old) {
      ASSERT_TRUE(SetFileTime(TempPath("cell/" + c.name), an_hour_ago_ns));
    }
  }
  std::string error;
  ASSERT_TRUE(AtomicWriteFile(TempPath("cell/layout.1"), "new", &error)) << error;
  std::vector<std::string> expected = {"layout.1"};
  for (const Case& c : cases)
    if (c.stays) expected.push_back(c.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames(TempPath("cell")), expected);
}

TEST_F(FileIoTest, AWriterKilledMidWriteLeavesATemporaryTheNextRunRemoves) {
  const std::string target = TempPath("cell/layout.1");
  ASSERT_TRUE(CreateFolders(TempPath("cell")));
  const std::string ready = TempPath("ready");
  int pid = 0;
  std::string error;
  ASSERT_TRUE(StartProcess(BASE_TEST_HELPER, {"atomic-write-hang", target, ready}, {}, &pid, &error)) << error;
  // Polls for up to about 500 * 10 ms = 5 s until the helper shows by the ready file that its
  // write is under way.
  for (int i = 0; i < 500 && !FileExists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(FileExists(ready));
  ASSERT_TRUE(KillProcess(pid));
  int status = 0;
  // The writer must be gone before the next run, as temporaries of a living one are kept.
  ASSERT_EQ(WaitProcess(pid, 5000, &status), WaitResult::kExited);
  ASSERT_EQ(FolderNames(TempPath("cell")).size(), 1u) << "the killed writer left its temporary";
  // Process start times have a resolution of a clock tick: the next run begins after the write.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The second write has to come from a new process: this one began before the temporary was made
  // and would keep it.
  ASSERT_TRUE(StartProcess(BASE_TEST_HELPER, {"atomic-write", target, "whole"}, {}, &pid, &error)) << error;
  ASSERT_EQ(WaitProcess(pid, 5000, &status), WaitResult::kExited);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(FolderNames(TempPath("cell")), std::vector<std::string>{"layout.1"});
  EXPECT_EQ(ReadFileBytes(target), "whole");
}
