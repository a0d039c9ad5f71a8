// The courses we ship: each passes the check, and together they make a proper set.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "packer/course_check.h"
#include "packer/files.h"
#include "race/course_kinds.h"

namespace {

const std::filesystem::path Courses = std::filesystem::path(TALMORIX_SOURCE_DIR) / "assets" / "courses";

// Gives the index's names in file order, which the length test relies on. An unreadable index
// gives an empty list, and a loop over that would pass without checking anything, so other tests
// assert the number of names.
std::vector<std::string> listed_maps() {
  const auto index = packer::read_whole_file((Courses / "TALMORIX.PRF").string());
  std::vector<std::string> names;
  if (!index) return names;
  for (const std::string& line : packer::dos_text_lines(*index))
    if (!line.empty() && line[0] != ';') names.push_back(line);
  return names;
}

std::vector<std::string> map_lines(const std::string& name) {
  const auto bytes = packer::read_whole_file((Courses / name).string());
  return bytes ? packer::dos_text_lines(*bytes) : std::vector<std::string>{};
}

TEST(ShippedCourses, TheIndexNamesSixCoursesOrMoreThatAllExist) {
  const auto index = packer::read_whole_file((Courses / "TALMORIX.PRF").string());
  ASSERT_TRUE(index);
  EXPECT_EQ(packer::check_course_index(*index,
                                       [](const std::string& name) {
                                         // The index check asks this function whether a named map
                                         // exists, so it looks in the shipped folder.
                                         return std::filesystem::is_regular_file(Courses / name);
                                       }),
            std::vector<packer::MapFault>{});
  EXPECT_GE(listed_maps().size(), 6u);
  EXPECT_EQ(packer::dos_text_lines(*index).front().substr(0, 1), ";");
}

TEST(ShippedCourses, EveryListedCoursePassesTheCheck) {
  for (const std::string& name : listed_maps()) {
    const auto bytes = packer::read_whole_file((Courses / name).string());
    ASSERT_TRUE(bytes) << name;
    // Each fault becomes its own failure with line and column, so one run lists all that the check
    // finds in all maps.
    for (const packer::MapFault& f : packer::check_course_map(*bytes))
      ADD_FAILURE() << name << ":" << f.line << ":" << f.column << ": " << f.message;
  }
}

TEST(ShippedCourses, TogetherTheyUseEveryObjectWithItsOwnFigure) {
  // A letter of a pair on an odd row shows the figure of the next letter; each letter must
  // show its own figure somewhere.
  std::set<char> shown;
  for (const std::string& name : listed_maps()) {
    const std::vector<std::string> lines = map_lines(name);
    for (size_t r = 1; r < lines.size(); ++r)
      for (char c : lines[r]) {
        const int kind = kind_of_letter(c);
        if (kind >= 0 && shown_kind(kind, static_cast<int>((r - 1) % 2)) == kind) shown.insert(c);
      }
  }
  for (const CourseKind& kind : CourseKinds) EXPECT_TRUE(shown.count(kind.letter)) << kind.letter;
}

TEST(ShippedCourses, RunFromAShortBeginnersCourseToALongExpertOne) {
  const std::vector<std::string> names = listed_maps();
  ASSERT_FALSE(names.empty());
  std::vector<size_t> rows;
  for (const std::string& name : names) rows.push_back(map_lines(name).size() - 1);
  // Strictly longer than the course before it, so two courses of equal length fail, as does a new
  // map listed out of order.
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i], rows[i - 1]) << names[i];
  EXPECT_LE(rows.front(), 300u);
  EXPECT_GE(rows.back(), 1500u);
}

}  // namespace
