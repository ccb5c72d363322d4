/*
 * Tests the helpers for files and folders on real entries in a temporary folder. A test sets up
 * files, links and rights, calls a helper, then checks the result on disk, in part through stat.
 * Refused calls matter as much as successful ones: after them the tests often check the error text
 * and, where data is at stake, that files are unchanged. Replaced files may be removed on another
 * thread, so the checks for leftovers wait for it first.
 */
#include "platform/base/files.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/base/folder_mode.h"
#include "platform/base/testing/test_fixture.h"

using namespace platform;

class FilesTest : public platform::testing::TempDirTest {
 protected:
  // Keeps the order of ListFolder, so a comparison with a fixed list tests the sorting too.
  std::vector<std::string> Names(const std::string& folder, const char* pattern = "*") {
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(ListFolder(folder, pattern, &entries));
    std::vector<std::string> names;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    return names;
  }
};

TEST_F(FilesTest, KindTellsFileFolderOtherAndMissing) {
  std::string file = WriteTempFile("a.txt", "x");
  ASSERT_EQ(symlink(file.c_str(), TempPath("link").c_str()), 0);
  EXPECT_EQ(GetPathKind(file), PathKind::kFile);
  EXPECT_EQ(GetPathKind(TempDir()), PathKind::kFolder);
  EXPECT_EQ(GetPathKind("/dev/null"), PathKind::kOther);
  EXPECT_EQ(GetPathKind(TempPath("none")), PathKind::kMissing);
  EXPECT_EQ(GetPathKind(TempPath("link")), PathKind::kFile);
  // With false the link itself is looked at, and a link is neither a file nor a folder.
  EXPECT_EQ(GetPathKind(TempPath("link"), false), PathKind::kOther);
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(TempDir()));
  EXPECT_TRUE(FolderExists(TempDir()));
}

TEST_F(FilesTest, LookupWithoutCasePrefersExactAndReportsAmbiguity) {
  WriteTempFile("d/DRC.REP", "");
  WriteTempFile("d/drc.rep", "");
  WriteTempFile("d/Layout.1", "");
  std::string found;
  EXPECT_EQ(FindEntryNoCase(TempPath("d"), "drc.rep", &found), LookupResult::kFound);
  EXPECT_EQ(found, "drc.rep");
  // Neither entry has this exact spelling and both match without case, so there is no single
  // answer; the exact name above won although both matched there as well.
  EXPECT_EQ(FindEntryNoCase(TempPath("d"), "Drc.Rep", &found), LookupResult::kAmbiguous);
  EXPECT_EQ(FindEntryNoCase(TempPath("d"), "LAYOUT.1", &found), LookupResult::kFound);
  EXPECT_EQ(found, "Layout.1");
  EXPECT_EQ(FindEntryNoCase(TempPath("d"), "layout.2", &found), LookupResult::kNotFound);
  // A missing folder gives the same result as a missing name.
  EXPECT_EQ(FindEntryNoCase(TempPath("missing"), "x", &found), LookupResult::kNotFound);
}

TEST_F(FilesTest, CreateFolderTreatsAnyTakenNameAsTaken) {
  WriteTempFile("plain", "");
  std::string error;
  EXPECT_EQ(CreateFolder(TempPath("new")), CreateResult::kCreated);
  EXPECT_EQ(CreateFolder(TempPath("new")), CreateResult::kExists);
  // CreateFolder reports a plain file of that name as existing, so kExists does not prove that a
  // folder is there; CreateFolders below refuses such a name.
  EXPECT_EQ(CreateFolder(TempPath("plain")), CreateResult::kExists);
  EXPECT_EQ(CreateFolder(TempPath("no/such/parent"), &error), CreateResult::kError);
  EXPECT_NE(error.find("no/such/parent"), std::string::npos);
  // Missing parents are made on the way, and a trailing slash is allowed.
  EXPECT_TRUE(CreateFolders(TempPath("x/y/z/")));
  EXPECT_TRUE(FolderExists(TempPath("x/y/z")));
  EXPECT_TRUE(CreateFolders(TempPath("x/y/z"))) << "a folder made already";
  EXPECT_TRUE(CreateFolders(TempPath("x/y/w"))) << "one more in a folder that exists";
  EXPECT_TRUE(FolderExists(TempPath("x/y/w")));
  // Cleared so that the text of an earlier failure cannot satisfy the next check.
  error.clear();
  EXPECT_FALSE(CreateFolders(TempPath("plain/sub"), &error));
  EXPECT_NE(error.find("plain/sub"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(CreateFolders(TempPath("plain"), &error)) << "a file of the name";
  EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

// The mode comes out exact under any umask, read by a process that starts with it (the umask is read
// once), whether or not the umask takes bits of the mode away.
TEST_F(FilesTest, CreateFolderWithModeIgnoresTheUmask) {
  // A plain mkdir gives mode & ~umask: 0755 under 077 would come out as 0700, while 022 and 002
  // take nothing from 0755.
  const struct {
    mode_t umask, mode;
  } cases[] = {{022, 0755}, {077, 0755}, {002, 0755}, {0, 0700}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = TempPath("m" + std::to_string(n++));
    // The child changes its own umask and leaves the test's alone; its exit code is 0 only if the
    // folder was made and ProcessUmask gave the value set.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      umask(c.umask);
      _exit(CreateFolderWithMode(path, c.mode) == CreateResult::kCreated && ProcessUmask() == c.umask ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::oct << c.umask;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.umask;
  }
  // The first round made m0, so the name is taken.
  EXPECT_EQ(CreateFolderWithMode(TempPath("m0"), 0755), CreateResult::kExists);
}

TEST_F(FilesTest, ListingIsSortedFilteredAndSeesLinksAsLinks) {
  WriteTempFile("l/b.dll", "");
  WriteTempFile("l/A.DLL", "");
  WriteTempFile("l/README", "");
  WriteTempFile("l/sub/inner.dll", "");
  ASSERT_EQ(symlink(TempPath("l/sub").c_str(), TempPath("l/z.dll").c_str()), 0);
  // Capitals sort before small letters, as in byte order.
  EXPECT_EQ(Names(TempPath("l")), (std::vector<std::string>{"A.DLL", "README", "b.dll", "sub", "z.dll"}));
  // The pattern "*.*" also matches names without a dot, such as README and sub.
  EXPECT_EQ(Names(TempPath("l"), "*.*").size(), 5u);
  EXPECT_EQ(Names(TempPath("l"), "*.dll"), (std::vector<std::string>{"A.DLL", "b.dll", "z.dll"}));
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(TempPath("l"), "*", &entries));
  // By the sorted list above, entry 3 is sub and entry 4 is z.dll, a link that is not followed to
  // its folder.
  EXPECT_EQ(entries[3].kind, PathKind::kFolder);
  EXPECT_EQ(entries[4].kind, PathKind::kOther);
  std::string error;
  EXPECT_FALSE(ListFolder(TempPath("none"), "*", &entries, &error));
  EXPECT_NE(error.find("none"), std::string::npos);
}

TEST_F(FilesTest, TreeDeleteStaysInsideItsRootAndNeverFollowsLinks) {
  std::string outside = WriteTempFile("outside/keep.txt", "keep");
  WriteTempFile("root/cells/A/layout.1", "x");
  WriteTempFile("root/cells/A/deep/x.y", "x");
  // One link lies inside the tree to be deleted and one elsewhere under the root, both leading to
  // a folder whose file must survive.
  ASSERT_EQ(symlink(TempPath("outside").c_str(), TempPath("root/cells/A/link").c_str()), 0);
  ASSERT_EQ(symlink(TempPath("outside").c_str(), TempPath("root/hop").c_str()), 0);
  std::string root = TempPath("root");
  std::string error;
  // Names that climb out of the root, the root itself, and a path through a link are refused.
  EXPECT_FALSE(RemoveFolderTree(root, root + "/cells/../../outside", &error));
  EXPECT_FALSE(RemoveFolderTree(root, root, &error));
  EXPECT_FALSE(RemoveFolderTree(root, "/etc", &error));
  EXPECT_FALSE(RemoveFolderTree(root, root + "/hop/keep.txt", &error));
  EXPECT_TRUE(FileExists(outside));
  EXPECT_TRUE(RemoveFolderTree(root, root + "/cells/A", &error)) << error;
  EXPECT_EQ(GetPathKind(root + "/cells/A", false), PathKind::kMissing);
  EXPECT_TRUE(FolderExists(root + "/cells"));
  EXPECT_EQ(ReadFileBytes(outside), "keep");
  EXPECT_TRUE(RemoveFolderTree(root, root + "/cells/A"));  // already gone
  EXPECT_TRUE(RemoveFolderTree(root, root + "/hop"));      // the link itself
  EXPECT_TRUE(FileExists(outside));
}

TEST_F(FilesTest, CopyMoveRenameKeepBytesAndRights) {
  std::string a = WriteTempFile("a.tec", "technology");
  chmod(a.c_str(), 0640);
  std::string error;
  ASSERT_TRUE(CopyFile(a, TempPath("b.tec"), false, &error)) << error;
  EXPECT_EQ(ReadFileBytes(TempPath("b.tec")), "technology");
  FileInfo info;
  ASSERT_TRUE(GetFileInfo(TempPath("b.tec"), &info));
  EXPECT_EQ(info.mode, 0640u);
  // False forbids overwriting, and b.tec is there from the first copy.
  EXPECT_FALSE(CopyFile(a, TempPath("b.tec"), false, &error));
  EXPECT_TRUE(RenameFile(TempPath("b.tec"), TempPath("c.tec")));
  EXPECT_TRUE(MoveFile(TempPath("c.tec"), TempPath("d.tec")));
  EXPECT_FALSE(FileExists(TempPath("c.tec")));
  EXPECT_EQ(ReadFileBytes(TempPath("d.tec")), "technology");
  EXPECT_FALSE(RenameFile(TempPath("c.tec"), TempPath("e.tec"), &error));
  EXPECT_NE(error.find("c.tec"), std::string::npos);
  EXPECT_TRUE(RemoveFile(TempPath("d.tec")));
  EXPECT_FALSE(RemoveFile(TempPath("d.tec")));
}

// Replacing gives what renaming gives, whatever the replaced file: a large one of one name, set aside
// and removed on the process's thread (gone once waited for), a large one with a second name (which
// keeps the old bytes), a small one and none; refused over a folder or from a missing source, with the
// target and the source left as they were and nothing set aside.
TEST_F(FilesTest, ReplaceFileEndsAsRenameFile) {
  // The two differ in length and letter, so a partial or mixed result cannot pass for either.
  const std::string big_old(3 << 20, 'o'), big_new(2 << 20, 'n');
  const struct {
    const char* name;
    std::string old_bytes;  // empty: no target
    bool second_name, folder, no_source;
  } cases[] = {
      {"large", big_old, false, false, false},   {"linked", big_old, true, false, false},
      {"small", "old", false, false, false},     {"missing", "", false, false, false},
      {"folder", "", false, true, false},        {"unsourced", big_old, false, false, true},
  };
  for (const auto& c : cases) {
    const std::string to = TempPath(c.name), from = TempPath(std::string(c.name) + ".new");
    if (!c.no_source) WriteTempFile(std::string(c.name) + ".new", big_new);
    if (!c.old_bytes.empty()) WriteTempFile(c.name, c.old_bytes);
    if (c.second_name) {
      // A second hard link shares the old bytes, so replacing one name must not cut or empty the
      // file itself.
      ASSERT_EQ(link(to.c_str(), (to + ".other").c_str()), 0);
    }
    if (c.folder) {
      ASSERT_TRUE(CreateFolders(to + "/inside"));
    }
    std::string error;
    const bool replaced = ReplaceFile(from, to, &error);
    // Waits before looking: a file set aside is removed on another thread and could still be
    // listed below.
    WaitForReplacedFiles();
    const bool refused = c.folder || c.no_source;
    EXPECT_EQ(replaced, !refused) << c.name;
    if (refused) {
      EXPECT_NE(error.find(c.name), std::string::npos) << error;
      if (c.folder) {
        EXPECT_EQ(GetPathKind(to + "/inside"), PathKind::kFolder);
        EXPECT_EQ(ReadFileBytes(from), big_new);
      } else {
        EXPECT_EQ(ReadFileBytes(to), big_old);
      }
    } else {
      EXPECT_EQ(ReadFileBytes(to), big_new) << c.name;
      EXPECT_FALSE(FileExists(from)) << c.name;
    }
    if (c.second_name) {
      EXPECT_EQ(ReadFileBytes(to + ".other"), big_old);
    }
    EXPECT_TRUE(Names(TempDir(), (std::string(c.name) + ".replaced.*").c_str()).empty()) << c.name;
  }
  // Many at once, each set aside and gone once waited for.
  for (int i = 0; i < 20; ++i) {
    const std::string name = "many" + std::to_string(i);
    WriteTempFile(name, big_old);
    ASSERT_TRUE(ReplaceFile(WriteTempFile(name + ".new", "x"), TempPath(name)));
  }
  WaitForReplacedFiles();
  EXPECT_TRUE(Names(TempDir(), "*.replaced.*").empty());
  EXPECT_EQ(ReadFileBytes(TempPath("many19")), "x");
}

TEST_F(FilesTest, InfoReportsSizeAndNanosecondTimes) {
  std::string f = WriteTempFile("t", "12345");
  // The last nine digits are nanoseconds; a time kept in whole seconds or in a double would not
  // give them back exactly.
  ASSERT_TRUE(SetFileTime(f, 1500000000123456789LL));
  FileInfo info;
  ASSERT_TRUE(GetFileInfo(f, &info));
  EXPECT_EQ(info.size, 5);
  EXPECT_EQ(info.kind, PathKind::kFile);
  EXPECT_EQ(info.mtime_ns, 1500000000123456789LL);
  EXPECT_FALSE(GetFileInfo(TempPath("none"), &info));
}

// Long enough to be shared among threads: every entry must still belong to its own path.
TEST_F(FilesTest, InfoOfManyPathsMatchesEachLookUp) {
  std::vector<std::string> paths;
  // Every third path is missing and each file has its own size, so a file's result stored under
  // the wrong index shows.
  for (int i = 0; i < 1100; ++i) {
    if (i % 3 == 2)
      paths.push_back(TempPath("none" + std::to_string(i)));
    else
      paths.push_back(WriteTempFile("f" + std::to_string(i), std::string(size_t(i), 'x')));
  }
  paths.push_back(TempDir());
  const std::vector<FileInfo> infos = GetFileInfos(paths);
  ASSERT_EQ(infos.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    FileInfo one;
    // The return value is ignored because missing paths are compared too, by the fields the call
    // leaves.
    GetFileInfo(paths[i], &one);
    EXPECT_EQ(infos[i].kind, one.kind) << paths[i];
    EXPECT_EQ(infos[i].size, one.size) << paths[i];
    EXPECT_EQ(infos[i].mtime_ns, one.mtime_ns) << paths[i];
    EXPECT_EQ(infos[i].mode, one.mode) << paths[i];
  }
  EXPECT_TRUE(GetFileInfos({}).empty());
}

TEST_F(FilesTest, ReadOnlyIsTheOwnerWriteBit) {
  std::string f = WriteTempFile("ro", "x");
  // The mode is set outright so that the umask of the test run has no say.
  chmod(f.c_str(), 0664);
  EXPECT_FALSE(IsReadOnly(f));
  ASSERT_TRUE(SetReadOnly(f, true));
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_TRUE(IsReadOnly(f));  // even for root, who could still write it
  // Setting took the write bits of owner and group; clearing gives back only the owner's, so 0664
  // becomes 0444 and then 0644.
  ASSERT_TRUE(SetReadOnly(f, false));
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // A missing path counts as not read-only, so false does not show that a file exists.
  EXPECT_FALSE(IsReadOnly(TempPath("missing")));
}

TEST_F(FilesTest, FreeSpaceOfAPathAndErrors) {
  std::optional<uint64_t> free = GetFreeSpace(TempDir());
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0u);
  std::string error;
  // A missing path gives no value rather than 0, which could be taken for a full disk.
  EXPECT_FALSE(GetFreeSpace(TempPath("none"), &error).has_value());
  EXPECT_FALSE(error.empty());
}

TEST_F(FilesTest, WholeFileReadsAndTheirErrors) {
  std::string bytes;
  // The length is given because the literal holds a zero byte, at which the string would otherwise
  // end; the read must keep it and the CR LF as they are.
  std::string f = WriteTempFile("bin", std::string("a\0b\r\n", 5));
  ASSERT_TRUE(ReadWholeFile(f, &bytes));
  EXPECT_EQ(bytes, std::string("a\0b\r\n", 5));
  std::string error;
  EXPECT_FALSE(ReadWholeFile(TempPath("none"), &bytes, &error));
  EXPECT_NE(error.find("none"), std::string::npos);
  EXPECT_FALSE(ReadWholeFile(TempDir(), &bytes, &error));
}
