// The program's directory, taken from its own path, and the data paths joined onto it.
#include "text/program_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- the program's directory ----------------------------------------------------------------

struct DirectoryCase {
  std::string path;
  // Ends with its separator where there is one, because program_file_path puts a name straight
  // behind it without adding anything.
  std::string directory;
};

// The cut falls after the last backslash or, failing that, after the drive's colon:
// "B:TALMORIX.EXE" leaves "B:". A colon counts like a backslash, yet a later backslash wins, as in
// "C:\A:B\X". With neither present the directory is the empty string, which is a valid result and
// no refusal.
const DirectoryCase DirectoryCases[] = {
    {"A:\\GAMES\\TALMORIX.EXE", "A:\\GAMES\\"},
    {"B:TALMORIX.EXE", "B:"},
    {"TALMORIX.EXE", ""},
    {"A:\\TALMORIX.EXE", "A:\\"},
    {"\\TALMORIX.EXE", "\\"},
    {"A:\\GAMES\\", "A:\\GAMES\\"},
    {"C:\\A:B\\X", "C:\\A:B\\"},
    {"", ""},
    // The scan is by bytes: the second byte of this Shift-JIS character is the separator.
    {"A:\\\x95\x5C.EXE", "A:\\\x95\x5C"},
    // The longest directory the drive takes is held whole.
    {"A:\\" + std::string(255, 'D') + "\\X.EXE", "A:\\" + std::string(255, 'D') + "\\"},
};

class DirectoryOfTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryOfTest, KeepsEverythingUpToTheLastSeparator) {
  const DirectoryCase& c = GetParam();
  // Filled with '#' so that a missing terminator shows up in the comparison below instead of
  // passing on zeroed memory.
  std::vector<char> target(DOS_PATH_MAX + 1, '#');
  EXPECT_EQ(directory_of(c.path.c_str(), target.data()), target.data());
  EXPECT_EQ(std::string(target.data()), c.directory);
}

INSTANTIATE_TEST_SUITE_P(Paths, DirectoryOfTest, ::testing::ValuesIn(DirectoryCases));

TEST(DirectoryOf, RefusesADirectoryTooLongForTheDriveWithoutWritingPastTheBuffer) {
  // A directory of DOS_PATH_MAX characters leaves no room for its terminator in a buffer of
  // DOS_PATH_MAX bytes.
  for (size_t length : {size_t(DOS_PATH_MAX), size_t(DOS_PATH_MAX) + 1, size_t(900)}) {
    std::string path = std::string(length - 1, 'D') + "\\X.EXE";  // directory of `length`
    std::vector<char> target(DOS_PATH_MAX + 8, '#');
    EXPECT_EQ(directory_of(path.c_str(), target.data()), nullptr) << length;
    EXPECT_EQ(target[0], '\0') << length;
    // The first byte past the buffer proper; the eight spare bytes keep this read inside the
    // vector.
    EXPECT_EQ(target[DOS_PATH_MAX], '#') << length;
  }
}

// ---- data file paths ---------------------------------------------------------------------

struct JoinCase {
  std::string directory;
  std::string name;
  bool fits;
};

// A joined path may have DOS_PATH_MAX - 1 characters, the last byte being the terminator's. The
// long directory has 3 + 240 + 1 = 244, so a name of DOS_PATH_MAX - 245 just fits and one
// character more is refused.
const JoinCase JoinCases[] = {
    {"A:\\", "TALMORIX.FNT", true},
    {"", "TALMORIX.FNT", true},
    {"B:", "SLOPE.MAP", true},
    {"A:\\" + std::string(240, 'D') + "\\", std::string(DOS_PATH_MAX - 245, 'N'), true},
    {"A:\\" + std::string(240, 'D') + "\\", std::string(DOS_PATH_MAX - 244, 'N'), false},
    {"", std::string(DOS_PATH_MAX - 1, 'N'), true},
    {"", std::string(DOS_PATH_MAX, 'N'), false},
    {"A:\\", std::string(1000, 'N'), false},
};

class ProgramFilePathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(ProgramFilePathTest, JoinsWholeOrRefuses) {
  const JoinCase& c = GetParam();
  // Fills the global directory that program_file_path reads. The "X.EXE" is there to be cut off
  // again, which leaves exactly c.directory.
  ASSERT_NE(directory_of((c.directory + "X.EXE").c_str(), program_directory), nullptr);
  program_directory_whole = true;
  std::vector<char> target(DOS_PATH_MAX + 8, '#');
  EXPECT_EQ(program_file_path(c.name.c_str(), target.data()), c.fits);
  EXPECT_EQ(std::string(target.data()), c.fits ? c.directory + c.name : "");
  EXPECT_EQ(target[DOS_PATH_MAX], '#');
}

INSTANTIATE_TEST_SUITE_P(Paths, ProgramFilePathTest, ::testing::ValuesIn(JoinCases));

TEST(ProgramFilePath, RefusesEveryNameWhenTheDirectoryWasTooLong) {
  // An empty directory by itself is legal, as the join cases show, so the flag has to carry the
  // refusal.
  program_directory[0] = '\0';
  program_directory_whole = false;
  char target[DOS_PATH_MAX];
  EXPECT_FALSE(program_file_path("TALMORIX.FNT", target));
  EXPECT_EQ(target[0], '\0');
  // The flag is global and outlives this test, so it is put back for whatever runs next.
  program_directory_whole = true;
}

}  // namespace
