// Files on drive A:: DOS paths, text mode, and replacement only on a complete close.
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_services.h"
#include "support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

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
    return "<none>";
  }
  std::string bytes = read_all(file);
  dos_fclose(file);
  return bytes;
}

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
    EXPECT_EQ(dos_fprintf(file, "%d %s\n", 12, "B"), 5);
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
  std::string longest = "A:" + std::string(DOS_PATH_MAX - 1 - 2 - name.size(), '\\') + name;
  ASSERT_EQ(longest.size(), static_cast<size_t>(DOS_PATH_MAX - 1));
  EXPECT_EQ(read_file(longest.c_str(), "r"), "slope");
  EXPECT_EQ(read_file(("\\" + longest).c_str(), "r"), "<none>");
}

TEST_F(DriveTest, NameOutsideTheDriveIsNeverReached) {
  fs::path outside = root.parent_path() / (root.filename().string() + "-outside.txt");
  {
    DosFile* file = dos_fopen(("..\\" + outside.filename().string()).c_str(), "w");
    if (file != nullptr) {
      dos_fclose(file);
    }
  }
  EXPECT_FALSE(fs::exists(outside));
  fs::remove(outside);
}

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
  EXPECT_EQ(read_file("rank.scr", "r"), "old\n");
  ASSERT_EQ(dos_fclose(writer), 0);
  EXPECT_EQ(file_bytes("RANK.SCR"), "new\r\n");
  EXPECT_EQ(names_in(root), std::set<std::string>{"RANK.SCR"});
}

TEST_F(DriveTest, UnfinishedWriteIsDiscardedWhenTheProcessEndsOrTheMachineResets) {
  const bool by_reset[] = {false, true};
  for (bool reset : by_reset) {
    SCOPED_TRACE(reset ? "reset" : "process end");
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
  EXPECT_EQ(names_in(overlay / "Scores"), std::set<std::string>{"HILL.SCR"});
  EXPECT_EQ(read_file("scores\\hill.scr", "rb"), "x\r\n");
  EXPECT_EQ(dos_fopen("ELSEWHERE\\HILL.SCR", "w"), nullptr);
  EXPECT_EQ(names_in(overlay), std::set<std::string>{"Scores"});
}

}  // namespace
