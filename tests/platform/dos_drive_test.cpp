// Files on drive A:: DOS paths, text mode, and replacement only on a complete close.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "platform/dos/dos_services.h"
#include "platform/dos/drive.h"
#include "platform/face/dos.h"
#include "support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

// Checks files opened by DOS paths against what really lies in a host directory. Tests put files
// there straight through the host, open them through dos_fopen, and compare bytes, names and error
// codes. A write collects in a temporary file and takes the target's place when dos_fclose
// succeeds; until then readers get the old file. Later groups add an overlay directory that takes
// the writes, links that must not be followed, a lock between processes, and failures forced in a
// forked child. Settings in config take effect at machine_reset, so a test that changes them
// resets again.
std::string read_all(DosFile* file) {
  std::string bytes;
  char chunk[7];  // small, so that reads end inside line ends
  size_t got;
  while ((got = dos_fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.append(chunk, got);
  }
  return bytes;
}

std::string read_file(const char* path, const char* mode) {
  DosFile* file = dos_fopen(path, mode);
  if (file == nullptr) {
    // A marker instead of an empty string, so that a file that does not open differs from an empty
    // one that does.
    return "<none>";
  }
  std::string bytes = read_all(file);
  dos_fclose(file);
  return bytes;
}

std::set<std::string> unfinished(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().filename().string().starts_with(".talmorix-"))
      names.insert(entry.path().filename());
  }
  return names;
}

// Temporaries and other dot files are listed too, so comparing with an exact set also proves that
// no half-written file is left.
std::set<std::string> names_in(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct ReadCase {
  const char* name;
  std::string stored;
  const char* mode;
  std::string read;
};

class DriveRead : public DriveTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(DriveRead, ConvertsAsTheModeSays) {
  put_file("DATA.TXT", GetParam().stored);
  EXPECT_EQ(read_file("DATA.TXT", GetParam().mode), GetParam().read);
}

// Only a CR directly before an LF is dropped, so CR CR LF reads as CR LF. The literals with 0x1A
// are split because a hex escape runs on over following hex digits and would take in the c and d.
const ReadCase ReadCases[] = {
    {"crlf", "one\r\ntwo\r\n", "r", "one\ntwo\n"},
    {"crlf_t", "one\r\ntwo\r\n", "rt", "one\ntwo\n"},
    {"lone_cr_kept", "a\rb\r", "r", "a\rb\r"},
    {"cr_cr_lf", "a\r\r\nb", "r", "a\r\nb"},
    {"bare_lf", "a\nb", "r", "a\nb"},
    {"ctrl_z_ends", std::string("ab\r\n\x1A" "cd\r\n"), "r", "ab\n"},
    {"binary_raw", std::string("ab\r\n\x1A" "cd\r"), "rb", std::string("ab\r\n\x1A" "cd\r")},
    {"empty", "", "r", ""},
};

INSTANTIATE_TEST_SUITE_P(Dos, DriveRead, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriveTest, FgetsReadsLinesAsTheCLibraryDoes) {
  put_file("LINES.TXT", "ab\r\ncdef\r\ng");
  DosFile* file = dos_fopen("LINES.TXT", "r");
  ASSERT_NE(file, nullptr);
  // Room for three characters and the terminator, so the second line comes in two pieces. The CR
  // is gone before the count: ab and the LF fill the buffer exactly.
  char buffer[4];
  const char* expected[] = {"ab\n", "cde", "f\n", "g"};
  for (const char* line : expected) {
    ASSERT_EQ(dos_fgets(buffer, sizeof buffer, file), buffer);
    EXPECT_STREQ(buffer, line);
  }
  EXPECT_EQ(dos_fgets(buffer, sizeof buffer, file), nullptr);
  EXPECT_EQ(dos_fclose(file), 0);
}

TEST_F(DriveTest, WritesLineEndsAsTheModeSays) {
  const struct {
    const char* mode;
    std::string stored;
  } cases[] = {
      {"w", "A\r\n12 B\r\n\r\nC"},
      {"wt", "A\r\n12 B\r\n\r\nC"},
      {"wb", "A\n12 B\n\nC"},
  };
  for (const auto& c : cases) {
    DosFile* file = dos_fopen("A:\\OUT.TXT", c.mode);
    ASSERT_NE(file, nullptr) << c.mode;
    EXPECT_EQ(dos_fputs("A\n", file), 0);
    // The result counts characters as given, 12, space, B and LF, which makes 5, though text mode
    // stores 6 bytes.
    EXPECT_EQ(dos_fprintf(file, "%d %s\n", 12, "B"), 5);
    // A count of 2 stops before the x; the LF that opens the block is converted like the others.
    EXPECT_EQ(dos_fwrite("\nCx", 1, 2, file), 2u);
    EXPECT_EQ(dos_fclose(file), 0);
    EXPECT_EQ(file_bytes("OUT.TXT"), c.stored) << c.mode;
  }
}

struct PathCase {
  const char* path;
  bool opens;
};

class DrivePath : public DriveTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(DrivePath, FindsNamesWithoutCaseAndStaysOnTheDrive) {
  put_file("Slope.Map", "slope");
  fs::create_directory(root / "Maps");
  put_file("Maps/hill.map", "hill");
  std::string got = read_file(GetParam().path, "rb");
  if (GetParam().opens) {
    EXPECT_TRUE(got == "slope" || got == "hill") << got;
  } else {
    EXPECT_EQ(got, "<none>");
  }
}

// A .. at the root stays at the root, so MAPS\..\..\SLOPE.MAP leads to the same file as SLOPE.MAP.
// A bare drive, a trailing backslash, another drive letter and a wildcard open nothing.
const PathCase PathCases[] = {
    {"A:\\SLOPE.MAP", true},
    {"a:\\slope.map", true},
    {"\\sLoPe.MaP", true},
    {"SLOPE.MAP", true},
    {"A:SLOPE.MAP", true},
    {"A:/slope.map", true},
    {".\\SLOPE.MAP", true},
    {"..\\SLOPE.MAP", true},
    {"A:\\..\\..\\SLOPE.MAP", true},
    {"MAPS\\HILL.MAP", true},
    {"maps/../maps\\Hill.Map", true},
    {"MAPS\\..\\..\\SLOPE.MAP", true},
    {"B:\\SLOPE.MAP", false},
    {"SLOPE.MA", false},
    {"SLOPE.MAP\\", false},
    {"A:\\", false},
    {"A:", false},
    {"", false},
    {"MAPS\\SLOPE.MAP", false},
    {"SLOPE?.MAP", false},
};

INSTANTIATE_TEST_SUITE_P(Dos, DrivePath, ::testing::ValuesIn(PathCases));

TEST_F(DriveTest, PathOfMaximumLengthOpensAndLongerDoesNot) {
  put_file("SLOPE.MAP", "slope");
  // "A:" and then ".\" repeated, and the name: DOS_PATH_MAX - 1 characters at most.
  std::string name = "\\SLOPE.MAP";
  // 2 characters for the drive, 10 for the name and DOS_PATH_MAX - 13 backslashes between make
  // DOS_PATH_MAX - 1; the run of backslashes counts as one separator.
  std::string longest = "A:" + std::string(DOS_PATH_MAX - 1 - 2 - name.size(), '\\') + name;
  ASSERT_EQ(longest.size(), static_cast<size_t>(DOS_PATH_MAX - 1));
  EXPECT_EQ(read_file(longest.c_str(), "r"), "slope");
  EXPECT_EQ(read_file(("\\" + longest).c_str(), "r"), "<none>");
}

TEST_F(DriveTest, NameOutsideTheDriveIsNeverReached) {
  fs::path outside = root.parent_path() / (root.filename().string() + "-outside.txt");
  {
    DosFile* file = dos_fopen(("..\\" + outside.filename().string()).c_str(), "w");
    // The open may succeed, as .. at the root is the root and the file then lands inside; the test
    // only asks that the host's parent directory stays without it.
    if (file != nullptr) {
      dos_fclose(file);
    }
  }
  EXPECT_FALSE(fs::exists(outside));
  fs::remove(outside);
}

// The name is matched without case before anything is created; otherwise a host with
// case-sensitive names would end up with SCORE.SCR beside score.scr.
TEST_F(DriveTest, ExistingFileInOtherCaseIsReplacedUnderItsOwnName) {
  put_file("score.scr", "old\r\n");
  DosFile* file = dos_fopen("A:\\SCORE.SCR", "w");
  ASSERT_NE(file, nullptr);
  dos_fputs("new\n", file);
  ASSERT_EQ(dos_fclose(file), 0);
  EXPECT_EQ(names_in(root), std::set<std::string>{"score.scr"});
  EXPECT_EQ(file_bytes("score.scr"), "new\r\n");
}

TEST_F(DriveTest, NewFileTakesTheCaseGiven) {
  DosFile* file = dos_fopen("New.Scr", "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(dos_fclose(file), 0);
  EXPECT_EQ(names_in(root), std::set<std::string>{"New.Scr"});
}

TEST_F(DriveTest, OldFileStaysUntilTheWriteIsClosed) {
  put_file("RANK.SCR", "old\r\n");
  DosFile* writer = dos_fopen("RANK.SCR", "w");
  ASSERT_NE(writer, nullptr);
  dos_fputs("new\n", writer);
  EXPECT_EQ(file_bytes("RANK.SCR"), "old\r\n");
  // A reader opened while the writer is still open gets the old file, with its CR removed by text
  // mode.
  EXPECT_EQ(read_file("rank.scr", "r"), "old\n");
  ASSERT_EQ(dos_fclose(writer), 0);
  EXPECT_EQ(file_bytes("RANK.SCR"), "new\r\n");
  EXPECT_EQ(names_in(root), std::set<std::string>{"RANK.SCR"});
}

TEST_F(DriveTest, UnfinishedWriteIsDiscardedWhenTheProcessEndsOrTheMachineResets) {
  const bool by_reset[] = {false, true};
  for (bool reset : by_reset) {
    SCOPED_TRACE(reset ? "reset" : "process end");
    // The file is put back for each round, and writer and reader are left open on purpose for the
    // ending to close.
    put_file("RANK.SCR", "old\r\n");
    DosFile* writer = dos_fopen("RANK.SCR", "w");
    ASSERT_NE(writer, nullptr);
    dos_fputs("half", writer);
    DosFile* reader = dos_fopen("RANK.SCR", "r");
    ASSERT_NE(reader, nullptr);
    if (reset) {
      machine_reset(config);
    } else {
      dos_process_end();
    }
    EXPECT_EQ(file_bytes("RANK.SCR"), "old\r\n");
    EXPECT_EQ(names_in(root), std::set<std::string>{"RANK.SCR"});
    EXPECT_EQ(dos_fclose(writer), -1);  // already closed
    EXPECT_EQ(dos_fclose(reader), -1);
  }
}

TEST_F(DriveTest, TemporaryLeftByAKilledWriterIsClearedOnceItIsStale) {
  // A killed process leaves its half-written temporary; only one untouched for an hour can
  // belong to no live writer.
  put_file(".talmorix-Ab12Cd", "half");
  put_file(".talmorix-Ef34Gh", "half");
  put_file(".hidden-other", "keep");
  // Clearing needs both the name prefix and the age: one file here has only the prefix, another
  // only the age, and both survive the reset.
  const auto two_hours_ago = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(root / ".talmorix-Ab12Cd", two_hours_ago);
  fs::last_write_time(root / ".hidden-other", two_hours_ago);
  machine_reset(config);
  EXPECT_EQ(names_in(root), (std::set<std::string>{".hidden-other", ".talmorix-Ef34Gh"}));
}

TEST_F(DriveTest, DirectoryInPlaceOfAFileDoesNotOpen) {
  fs::create_directory(root / "Maps");
  const char* modes[] = {"r", "rb", "w", "wb"};
  for (const char* mode : modes) {
    EXPECT_EQ(dos_fopen("MAPS", mode), nullptr) << mode;
  }
  EXPECT_EQ(names_in(root), std::set<std::string>{"Maps"});
  EXPECT_TRUE(fs::is_empty(root / "Maps"));
}

TEST_F(DriveTest, FileInAMissingDirectoryCannotBeWritten) {
  EXPECT_EQ(dos_fopen("NOWHERE\\X.SCR", "w"), nullptr);
  EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(DriveTest, ModesOtherThanReadAndWriteAreRefused) {
  put_file("X.TXT", "x");
  // w+ and rw are refused whole, not read as the w or r they begin with.
  const char* modes[] = {"a", "r+", "w+", "rw", "", "x"};
  for (const char* mode : modes) {
    EXPECT_EQ(dos_fopen("X.TXT", mode), nullptr) << mode;
  }
  EXPECT_EQ(file_bytes("X.TXT"), "x");
}

TEST_F(DriveTest, WrongDirectionFailsOnEitherKindOfFile) {
  put_file("X.TXT", "x");
  DosFile* reader = dos_fopen("X.TXT", "r");
  DosFile* writer = dos_fopen("Y.TXT", "w");
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(writer, nullptr);
  char buffer[4];
  // A wrong direction gives the C library's kind of failure values, -1, 0 or null, and does not
  // spoil the file: both still close with 0.
  EXPECT_EQ(dos_fputs("no", reader), -1);
  EXPECT_EQ(dos_fprintf(reader, "no"), -1);
  EXPECT_EQ(dos_fwrite("no", 1, 2, reader), 0u);
  EXPECT_EQ(dos_fread(buffer, 1, 2, writer), 0u);
  EXPECT_EQ(dos_fgets(buffer, 4, writer), nullptr);
  EXPECT_EQ(dos_fclose(reader), 0);
  EXPECT_EQ(dos_fclose(writer), 0);
  EXPECT_EQ(file_bytes("X.TXT"), "x");
}

TEST_F(DriveTest, FifteenFilesAtOnceAsDosHandlesAllow) {
  put_file("X.TXT", "x");
  // DOS gives a program 20 handles, of which the five standard ones are taken; that leaves 15.
  // Closing one makes room for another.
  DosFile* files[15];
  for (DosFile*& file : files) {
    file = dos_fopen("X.TXT", "r");
    ASSERT_NE(file, nullptr);
  }
  EXPECT_EQ(dos_fopen("X.TXT", "r"), nullptr);
  dos_fclose(files[0]);
  files[0] = dos_fopen("X.TXT", "r");
  EXPECT_NE(files[0], nullptr);
}

class OverlayTest : public DriveTest {
 protected:
  // The base must run first, since it makes root and config; the second reset is what makes the
  // machine take up the overlay.
  void SetUp() override {
    DriveTest::SetUp();
    overlay = fs::path(root.string() + "-overlay");
    fs::create_directory(overlay);
    config.score_overlay = overlay.string();
    machine_reset(config);
  }
  void TearDown() override {
    DriveTest::TearDown();
    fs::remove_all(overlay);
  }
  fs::path overlay;
};

TEST_F(OverlayTest, WritesGoToTheOverlayAndReadsLookThereFirst) {
  put_file("COURSE.SCR", "drive");
  put_file("COURSE.MAP", "map");
  EXPECT_EQ(read_file("course.scr", "rb"), "drive");
  DosFile* file = dos_fopen("A:\\Course.Scr", "wb");
  ASSERT_NE(file, nullptr);
  dos_fputs("overlay", file);
  ASSERT_EQ(dos_fclose(file), 0);
  EXPECT_EQ(file_bytes("COURSE.SCR"), "drive");
  // The new file keeps the spelling of the open, though the drive has COURSE.SCR: that file is not
  // replaced, only hidden from reads.
  EXPECT_EQ(names_in(overlay), std::set<std::string>{"Course.Scr"});
  EXPECT_EQ(read_file("COURSE.SCR", "rb"), "overlay");
  EXPECT_EQ(read_file("COURSE.MAP", "rb"), "map");
}

}  // namespace

namespace {

TEST_F(OverlayTest, FileInASubdirectoryLandsInTheSameSubdirectoryOfTheOverlay) {
  fs::create_directory(root / "Scores");
  DosFile* file = dos_fopen("SCORES\\HILL.SCR", "w");
  ASSERT_NE(file, nullptr);
  dos_fputs("x\n", file);
  ASSERT_EQ(dos_fclose(file), 0);
  EXPECT_TRUE(fs::is_empty(root / "Scores"));
  // The subdirectory is made in the overlay on demand, spelled as on the drive, Scores, not as in
  // the path. ELSEWHERE is on neither side, so its write is refused and makes no directory.
  EXPECT_EQ(names_in(overlay / "Scores"), std::set<std::string>{"HILL.SCR"});
  EXPECT_EQ(read_file("scores\\hill.scr", "rb"), "x\r\n");
  EXPECT_EQ(dos_fopen("ELSEWHERE\\HILL.SCR", "w"), nullptr);
  EXPECT_EQ(names_in(overlay), std::set<std::string>{"Scores"});
}

}  // namespace

// ---- a drive that stays inside its root ---------------------------------------------------

namespace {

// The game directory with a regular file, a subdirectory, and links of every kind, beside a
// directory outside it whose files must never be reached.
class DriveRootTest : public DriveTest {
 protected:
  // Links cover absolute and relative targets, files and directories, inside, outside and missing.
  // A write that followed DANGLE.SCR would create NOWHERE.SCR, which the tests look for.
  void SetUp() override {
    DriveTest::SetUp();
    outside = fs::path(root.string() + "-outside");
    fs::create_directories(outside / "deep");
    std::ofstream(outside / "SECRET.MAP") << "SECRET TITLE\r\n";
    std::ofstream(outside / "X.SCR") << "outside\r\n";
    put_file("SLOPE.MAP", "slope");
    fs::create_directory(root / "MAPS");
    put_file("MAPS/HILL.MAP", "hill");
    fs::create_symlink(outside / "SECRET.MAP", root / "EVIL.MAP");  // a file outside
    fs::create_symlink("../" + outside.filename().string() + "/X.SCR", root / "REL.SCR");
    fs::create_symlink(outside, root / "S");               // a directory outside
    fs::create_symlink("SLOPE.MAP", root / "INSIDE.MAP");  // a file inside
    fs::create_symlink("MAPS", root / "M");                // a directory inside
    fs::create_symlink("..", root / "UP");
    fs::create_symlink(root / "NOWHERE.SCR", root / "DANGLE.SCR");
    // Opening a FIFO for reading normally blocks until a writer comes, so the drive must refuse it
    // without waiting.
    mkfifo((root / "PIPE.MAP").c_str(), 0644);
    // Taken last, when everything outside exists, as the state to compare with after each test.
    before = snapshot(outside);
  }
  void TearDown() override {
    DriveTest::TearDown();
    fs::remove_all(outside);
  }
  // Maps each path below the directory to its contents, so a file added, removed or changed makes
  // two snapshots differ; directories get a marker and count too.
  static std::map<std::string, std::string> snapshot(const fs::path& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
      if (!entry.is_regular_file()) {
        files[entry.path().string()] = "<not a file>";
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }
  fs::path outside;
  std::map<std::string, std::string> before;
};

struct RootCase {
  const char* path;
  const char* reads;  // what a read gives, nullptr when it does not open
  bool writes;        // whether a write opens (and, closed, makes a file inside the root)
  int error;          // the DOS error of a read that does not open
};

// A link as the last part of a path gives access denied, a link on the way gives path not found.
// The row ..\..\X.SCR may write because the file lands in the root, not in the directory outside
// that has an X.SCR too. Device names count whole, with or without extension: CON.MAP is refused,
// CONSOLE.MAP is an ordinary name.
const RootCase RootCases[] = {
    {"SLOPE.MAP", "slope", true, 0},
    {"MAPS\\HILL.MAP", "hill", true, 0},
    // Links, wherever they lead, are no file and no directory of the drive.
    {"EVIL.MAP", nullptr, false, DOS_ACCESS_DENIED},
    {"REL.SCR", nullptr, false, DOS_ACCESS_DENIED},
    {"INSIDE.MAP", nullptr, false, DOS_ACCESS_DENIED},
    {"DANGLE.SCR", nullptr, false, DOS_ACCESS_DENIED},
    {"S\\X.SCR", nullptr, false, DOS_PATH_NOT_FOUND},
    {"S\\X.MAP", nullptr, false, DOS_PATH_NOT_FOUND},
    {"s\\deep\\X.SCR", nullptr, false, DOS_PATH_NOT_FOUND},
    {"M\\HILL.MAP", nullptr, false, DOS_PATH_NOT_FOUND},
    {"UP\\SLOPE.MAP", nullptr, false, DOS_PATH_NOT_FOUND},
    // The root's parent is the root; another drive or a host path is not reached.
    {"..\\SLOPE.MAP", "slope", true, 0},
    {"..\\..\\X.SCR", nullptr, true, DOS_FILE_NOT_FOUND},
    {"MAPS\\..\\..\\SLOPE.MAP", "slope", true, 0},
    {"B:\\SLOPE.MAP", nullptr, false, DOS_FILE_NOT_FOUND},
    {"C:SLOPE.MAP", nullptr, false, DOS_FILE_NOT_FOUND},
    {"/tmp/X.SCR", nullptr, false, DOS_PATH_NOT_FOUND},
    {"\\etc\\passwd", nullptr, false, DOS_PATH_NOT_FOUND},
    // DOS's devices have no file behind them on this drive, in any case and with any
    // extension, nor does a FIFO.
    {"CON", nullptr, false, DOS_FILE_NOT_FOUND},
    {"nul", nullptr, false, DOS_FILE_NOT_FOUND},
    {"Aux.Map", nullptr, false, DOS_FILE_NOT_FOUND},
    {"PRN.SCR", nullptr, false, DOS_FILE_NOT_FOUND},
    {"COM1", nullptr, false, DOS_FILE_NOT_FOUND},
    {"LPT1.TXT", nullptr, false, DOS_FILE_NOT_FOUND},
    {"CLOCK$", nullptr, false, DOS_FILE_NOT_FOUND},
    {"MAPS\\CON.MAP", nullptr, false, DOS_FILE_NOT_FOUND},
    {"PIPE.MAP", nullptr, false, DOS_ACCESS_DENIED},
    {"CONSOLE.MAP", nullptr, true, DOS_FILE_NOT_FOUND},
    {"COM5.SCR", nullptr, true, DOS_FILE_NOT_FOUND},
};

class DriveRoot : public DriveRootTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(DriveRoot, NoNameReachesOutsideTheRoot) {
  const RootCase& c = GetParam();
  std::string got = read_file(c.path, "rb");
  EXPECT_EQ(got, c.reads ? c.reads : "<none>");
  if (c.reads == nullptr) {
    // Checked before the write below, which would set the error anew if it failed.
    EXPECT_EQ(dos_extended_error(), c.error);
  }
  DosFile* writer = dos_fopen(c.path, "w");
  EXPECT_EQ(writer != nullptr, c.writes);
  if (writer != nullptr) {
    dos_fputs("written\n", writer);
    EXPECT_EQ(dos_fclose(writer), 0);
    EXPECT_EQ(read_file(c.path, "r"), "written\n");
  }
  EXPECT_EQ(snapshot(outside), before);
  // Replacing by rename would put a plain file where the link was, so the links must still be
  // links.
  for (const char* link : {"EVIL.MAP", "REL.SCR", "S", "INSIDE.MAP", "M", "UP", "DANGLE.SCR"}) {
    EXPECT_TRUE(fs::is_symlink(root / link)) << link;
  }
  EXPECT_FALSE(fs::exists(root / "NOWHERE.SCR"));
  EXPECT_TRUE(unfinished(root).empty());
}

INSTANTIATE_TEST_SUITE_P(Dos, DriveRoot, ::testing::ValuesIn(RootCases));

TEST_F(DriveRootTest, ALinkInTheOverlayIsNoWayOutEither) {
  fs::path overlay = root.string() + "-overlay";
  fs::create_directories(overlay);
  // The drive has a real SCORES, so the path itself is valid and only the overlay's link of that
  // name can stop the write.
  fs::create_directory(root / "SCORES");
  fs::create_symlink(outside, overlay / "SCORES");
  config.score_overlay = overlay.string();
  machine_reset(config);
  EXPECT_EQ(dos_fopen("SCORES\\X.SCR", "w"), nullptr);
  EXPECT_EQ(read_file("SCORES\\X.SCR", "rb"), "<none>");
  EXPECT_EQ(snapshot(outside), before);
  fs::remove_all(overlay);
}

// ---- lookups that do not grow with the directory ------------------------------------------

TEST_F(DriveTest, ManyMissingNamesInALargeDirectoryListItOnce) {
  for (int i = 0; i < 2000; ++i) put_file("FILE" + std::to_string(i) + ".MAP", "");
  // A listing is kept only once the directory has stood unchanged for a second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const uint64_t before = drive_listings_read();
  for (int i = 0; i < 5000; ++i) {
    EXPECT_EQ(dos_fopen(("MISSING" + std::to_string(i) + ".MAP").c_str(), "r"), nullptr);
  }
  EXPECT_EQ(read_file("file1999.map", "r"), "");
  // The first miss reads the listing, and the 4999 other misses and the final hit are answered
  // from it.
  EXPECT_LE(drive_listings_read() - before, 1u);
}

// The kept listing must be checked against the directory: put_file and fs::remove go round the
// drive, so nothing tells it of the change.
TEST_F(DriveTest, AKeptListingGivesWayToAChangedDirectory) {
  put_file("OLD.MAP", "old");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(read_file("NEW.MAP", "r"), "<none>");  // the listing is kept from here on
  put_file("new.map", "new");                      // by another program
  EXPECT_EQ(read_file("NEW.MAP", "r"), "new");
  fs::remove(root / "OLD.MAP");
  EXPECT_EQ(read_file("OLD.MAP", "r"), "<none>");
}

// ---- writers of one directory -------------------------------------------------------------

// A process that takes the directory's lock as a writer of the game does, then waits.
pid_t hold_lock(const fs::path& directory, int ready) {
  // ready is the write end of a pipe. The byte is sent after flock returns, so when the parent's
  // read comes back the lock is held. The parent finds its read end as ready - 1, which the
  // callers assert.
  pid_t child = fork();
  if (child == 0) {
    int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    flock(descriptor, LOCK_EX);
    char byte = 1;
    if (write(ready, &byte, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char byte;
  if (read(ready - 1, &byte, 1) != 1) return -1;
  return child;
}

TEST_F(DriveTest, AWriterKilledWhileHoldingTheDirectoryNeverBlocksTheNext) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(pipe_ends[1], pipe_ends[0] + 1);
  pid_t holder = hold_lock(root, pipe_ends[1]);
  ASSERT_GT(holder, 0);
  kill(holder, SIGKILL);
  // Once the dead process is reaped its descriptors are closed and the lock with them, so the open
  // below should find the directory free.
  waitpid(holder, nullptr, 0);
  DosFile* writer = dos_fopen("RANK.SCR", "w");
  ASSERT_NE(writer, nullptr);
  dos_fputs("new\n", writer);
  EXPECT_EQ(dos_fclose(writer), 0);
  EXPECT_EQ(file_bytes("RANK.SCR"), "new\r\n");
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

TEST_F(DriveTest, AWriterWaitsForAnotherProcesssWriterOfTheDirectory) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(pipe_ends[1], pipe_ends[0] + 1);
  pid_t holder = hold_lock(root, pipe_ends[1]);
  ASSERT_GT(holder, 0);
  // The holder lets go a moment later, by ending; only then may the open come back. (Its
  // lock goes as it closes its files, a moment before it can be waited for: the open is
  // checked against the ending asked, not against the holder's exit seen.)
  std::atomic<bool> ending{false};
  // dos_fopen blocks this thread, so another one has to end the holder. ending is set before the
  // kill; the other way round, the open could come back before the flag was up.
  std::thread ender([holder, &ending] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ending = true;
    kill(holder, SIGTERM);
  });
  DosFile* writer = dos_fopen("RANK.SCR", "w");
  // Not an ASSERT: leaving the test before join would destroy a running thread object and end the
  // whole program.
  EXPECT_TRUE(ending.load()) << "the open came back while another process held the directory";
  ender.join();
  EXPECT_EQ(waitpid(holder, nullptr, 0), holder);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(dos_fclose(writer), 0);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

// flock treats two separate opens of a directory as rivals even in one process, so a second writer
// that took its own lock would wait for the first without end.
TEST_F(DriveTest, WritersOfOneProgramShareTheLockOfTheirDirectory) {
  DosFile* first = dos_fopen("ONE.SCR", "w");
  DosFile* second = dos_fopen("TWO.SCR", "w");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(dos_fclose(first), 0);
  EXPECT_EQ(dos_fclose(second), 0);
  EXPECT_TRUE(file_exists("ONE.SCR") && file_exists("TWO.SCR"));
}

// ---- files the program cannot read, and the errors it is told -----------------------------

TEST_F(DriveTest, AFileItMayNotReadIsNeverReplaced) {
  put_file("RANK.SCR", "old\r\n");
  fs::permissions(root / "RANK.SCR", fs::perms::none);
  fs::permissions(root, fs::perms::all);  // the directory itself would take a new file
  // The superuser reads every file: the program runs as another user in a child.
  pid_t child = fork();
  if (child == 0) {
    // The group goes first, as setgid is no longer allowed once the superuser's rights are given
    // up. Exit status 10 marks a failed set-up, 1 and 2 say which open went wrong.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    if (dos_fopen("RANK.SCR", "r") != nullptr || dos_extended_error() != DOS_ACCESS_DENIED)
      _exit(1);
    if (dos_fopen("RANK.SCR", "w") != nullptr || dos_extended_error() != DOS_ACCESS_DENIED)
      _exit(2);
    // _exit keeps the child from running the fixture's TearDown and the test runner's own ending.
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Reading is allowed again only now, so that the test can look at the bytes.
  fs::permissions(root / "RANK.SCR", fs::perms::owner_read);
  EXPECT_EQ(file_bytes("RANK.SCR"), "old\r\n");
  EXPECT_EQ(names_in(root), std::set<std::string>{"RANK.SCR"});
}

TEST_F(DriveTest, AReadThatFailsIsReportedAndTheFileIsReplacedOnlyInTheOverlay) {
  // A file of the process's own memory map reads with an I/O error at offset 0.
  config.drive_root = "/proc/self";
  fs::path overlay = root / "overlay";
  fs::create_directory(overlay);
  config.score_overlay = overlay.string();
  machine_reset(config);
  // MEM finds the entry mem of /proc/self. The open succeeds and the fault comes with the first
  // read, so it must show up in dos_ferror and the error code.
  DosFile* file = dos_fopen("MEM", "rb");
  ASSERT_NE(file, nullptr);
  char byte;
  EXPECT_EQ(dos_fread(&byte, 1, 1, file), 0u);
  EXPECT_NE(dos_ferror(file), 0);
  EXPECT_EQ(dos_extended_error(), DOS_READ_FAULT);
  dos_fclose(file);
  DosFile* writer = dos_fopen("MEM", "w");  // into the overlay, which hides the other
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(dos_fclose(writer), 0);
  EXPECT_TRUE(fs::exists(overlay / "MEM"));
}

TEST_F(DriveTest, TheLastFailureIsTheExtendedError) {
  EXPECT_EQ(dos_extended_error(), 0);
  EXPECT_EQ(dos_fopen("NONE.TXT", "r"), nullptr);
  EXPECT_EQ(dos_extended_error(), DOS_FILE_NOT_FOUND);
  EXPECT_EQ(dos_fopen("NODIR\\NONE.TXT", "w"), nullptr);
  EXPECT_EQ(dos_extended_error(), DOS_PATH_NOT_FOUND);
  fs::create_directory(root / "HOLE.SCR");
  EXPECT_EQ(dos_fopen("HOLE.SCR", "w"), nullptr);
  EXPECT_EQ(dos_extended_error(), DOS_ACCESS_DENIED);
}

// A file that is there but cannot be opened is said with its reason and counted; a missing
// one is neither, as DOS programs look for files as a matter of course.
TEST_F(DriveTest, AFileThatCannotBeOpenedIsSaidWithItsReasonAndAMissingOneIsNot) {
  put_file("RANK.SCR", "old\r\n");
  // The lowered handle limit would last for the rest of the test run, so it is set in a child.
  pid_t child = fork();
  if (child == 0) {
    char* said = nullptr;
    size_t said_size = 0;
    config.host_stderr = open_memstream(&said, &said_size);
    machine_reset(config);
    if (dos_fopen("NONE.SCR", "r") != nullptr || drive_failures() != 0) _exit(1);
    // No handle left: the lowest free one is the limit.
    const int lowest_free = dup(0);
    close(lowest_free);
    // Descriptor numbers must stay below the limit. If 5 is the lowest free number, a limit of 5
    // leaves 0 to 4 in use and nothing new can open.
    const rlimit handles{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
    if (setrlimit(RLIMIT_NOFILE, &handles) != 0) _exit(10);
    if (dos_fopen("RANK.SCR", "r") != nullptr) _exit(2);
    if (dos_extended_error() != DOS_TOO_MANY_OPEN_FILES) _exit(3);
    if (dos_fopen("RANK.SCR", "w") != nullptr || drive_failures() != 2) _exit(4);
    // The memory stream sets said and said_size when it is flushed; before that they may not be
    // used.
    std::fflush(config.host_stderr);
    const std::string text(said, said_size);
    const std::string file = (root / "RANK.SCR").string();
    if (text != "talmorix: cannot read " + file + ": Too many open files\n" +
                    "talmorix: cannot write " + file + ": Too many open files\n")
      _exit(5);
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(file_bytes("RANK.SCR"), "old\r\n");
  EXPECT_EQ(names_in(root), std::set<std::string>{"RANK.SCR"});
}

// ---- file systems without modes --------------------------------------------------------------

int mode_failure = 0;  // what the stand-in for fchmod fails with

struct ModeCase {
  const char* name;
  int error;
  bool saved;
};

// Test output then names the case where it would print the struct's raw bytes.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class DriveModes : public DriveTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  void TearDown() override {
    drive_set_mode_setter(nullptr);
    DriveTest::TearDown();
  }
};

TEST_P(DriveModes, AFileSystemWithoutModesTakesTheSaveAndOtherFailuresStopIt) {
  const ModeCase& c = GetParam();
  mode_failure = c.error;
  // The setter is passed a lambda without captures, so the error to give has to come through
  // mode_failure, set just before.
  drive_set_mode_setter([](int, unsigned) {
    errno = mode_failure;
    return -1;
  });
  put_file("RANK.SCR", "old\r\n");
  DosFile* file = dos_fopen("RANK.SCR", "w");
  if (c.saved) {
    ASSERT_NE(file, nullptr);
    EXPECT_GE(dos_fputs("new\n", file), 0);
    EXPECT_EQ(dos_fclose(file), 0);
    EXPECT_EQ(file_bytes("RANK.SCR"), "new\r\n");
  } else {
    // The modes are set at the open, so a real failure shows there: no writer, and the old file
    // untouched.
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(dos_extended_error(), DOS_WRITE_FAULT);
    EXPECT_EQ(file_bytes("RANK.SCR"), "old\r\n");
  }
  EXPECT_EQ(names_in(root), std::set<std::string>{"RANK.SCR"});
}

// The first three errors are taken to say that modes cannot be had here, and the save goes on
// without them; an I/O error is a real failure and stops it.
const ModeCase ModeCases[] = {
    {"no_such_call", ENOSYS, true},
    {"not_permitted", EPERM, true},
    {"not_supported", EOPNOTSUPP, true},
    {"io_error", EIO, false},
};

INSTANTIATE_TEST_SUITE_P(Dos, DriveModes, ::testing::ValuesIn(ModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
