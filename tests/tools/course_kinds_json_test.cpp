// The course maker places objects by the race's own table of kinds, which the packer writes
// out for it: with that table it makes the shipped courses again, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "packer/course_kinds_json.h"
#include "packer/files.h"
#include "support/child_process.h"

namespace {

const std::filesystem::path Source(TALMORIX_SOURCE_DIR);

class CourseMaker : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    folder = std::filesystem::temp_directory_path() /
             ("talmorix-courses-" + std::to_string(seed()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // Runs make_courses.py with `kinds` as its table into the folder; its exit status.
  int make_courses(const std::string& kinds) {
    const std::string table = (folder / "course_kinds.json").string();
    if (!packer::write_whole_file(table, kinds)) return -1;
    return run_program({python, (Source / "tools" / "make_courses.py").string(), "--kinds", table,
                        (folder / "maps").string()},
                       {}, (folder / "out").string(), (folder / "err").string(), 60);
  }
  std::string made(const std::string& name) {
    return packer::read_whole_file((folder / "maps" / name).string()).value_or("(missing)");
  }

  std::string python = find_program("python3");
  std::filesystem::path folder;
};

TEST_F(CourseMaker, TheRacesKindsMakeTheShippedCoursesAgain) {
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(make_courses(packer::course_kinds_json()), 0) << read_text_file(folder / "err");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Source / "assets" / "courses")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(made(name) == *packer::read_whole_file(entry.path().string()))
        << name << " differs";
    ++files;
  }
  EXPECT_GE(files, 7);  // six maps and the index
}

TEST_F(CourseMaker, SaysSoWhenItHasNoTable) {
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  EXPECT_EQ(make_courses("{\"kinds\": 3}"), 1);
  EXPECT_NE(read_text_file(folder / "err").find("course object kinds"), std::string::npos);
}

}  // namespace
