/*
 * Drives the shot writer from a painted machine state to files on disk and reads those files back
 * to judge them. One helper fills the global machine with a fixed screen, a shot call writes its
 * picture, text VRAM dump and text, and libpng or a plain byte read turns the results into values
 * to compare. Where files already stand in the way, or the disk is full, a directory is listed
 * before and after the call, so that leftovers and lost files show as well as wrong ones. The
 * machine is shared state, so whatever is to appear in a shot must be painted before the call.
 */
#include "host/picture/shot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/picture/char_rom.h"
#include "support/machine_fixture.h"

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file. Callers that
// compare two results therefore also have to check that there is something in them.
std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The defaults stand for a picture that was not read. `read` turns true only once the last row and
// the end of the file have been decoded, so a cut file may leave a width and height here but not
// `read`.
struct Picture {
  bool read = false;
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour_type = 0;
  bool has_time = false;
  std::vector<uint8_t> rgb;
};

// libpng reports an error by jumping back to the setjmp, which then returns non-zero; decoding is
// skipped and control falls through to the clean-up, so the reader and the file are released on
// both ways out. A picture that is not 8-bit RGB is left undecoded with `read` false, though its
// header fields are filled in.
Picture read_png(const std::filesystem::path& path) {
  Picture picture;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return picture;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.depth = png_get_bit_depth(png, info);
    picture.colour_type = png_get_color_type(png, info);
    picture.has_time = png_get_valid(png, info, PNG_INFO_tIME) != 0;
    if (picture.depth == 8 && picture.colour_type == PNG_COLOR_TYPE_RGB) {
      // Three bytes a pixel with no padding between rows: 640 by 400 takes 768000 bytes, and row y
      // starts at y * 640 * 3.
      picture.rgb.resize(size_t(picture.width) * picture.height * 3);
      for (png_uint_32 y = 0; y < picture.height; ++y) {
        png_read_row(png, picture.rgb.data() + size_t(y) * picture.width * 3, nullptr);
      }
      png_read_end(png, info);
      picture.read = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return picture;
}

// A screen that shows what the monitor does: every colour index in bands over both halves
// of the screen, the shown page being page 1, and user glyphs in each attribute over them.
void paint_known_screen() {
  Pc98State& m = pc98();
  m.graphics.shown = true;
  m.graphics.analog = true;
  m.graphics.lines_per_row = 2;
  m.graphics.display_page = 1;
  // The three ramps keep the sixteen colours apart from each other. Green steps by 5 modulo 16 (0,
  // 5, 10, 15, 4, ...), which meets each level once, so a mix-up of two channels changes the
  // picture.
  for (int i = 0; i < 16; ++i) {
    m.palette.blue[i] = uint8_t(i);
    m.palette.red[i] = uint8_t(15 - i);
    m.palette.green[i] = uint8_t((i * 5) % 16);
  }
  ++m.palette.generation;
  for (int line = 0; line < 200; ++line) {
    for (int column = 0; column < 80; ++column) {
      int index = (column / 5 + line / 50) % 16;
      for (int plane = 0; plane < 4; ++plane) {
        // One byte holds eight pixels of one plane, so the whole byte is set or cleared by the
        // plane's bit of the index: index 5 fills planes 0 and 2 and clears 1 and 3.
        m.graphics.planes[1][plane][line * 80 + column] = uint8_t(index >> plane & 1 ? 0xFF : 0x00);
        m.graphics.planes[0][plane][line * 80 + column] = 0x55;  // never shown
      }
    }
  }
  for (int glyph = 0; glyph < 256; ++glyph) {
    for (int line = 0; line < 16; ++line) {
      m.glyphs.patterns[glyph][2 * line] = uint8_t(glyph ^ (line * 17));
      m.glyphs.patterns[glyph][2 * line + 1] = uint8_t(~glyph + line);
    }
  }
  // Clears the whole array and not just the 2000 cells of the 25 rows, so nothing left beyond them
  // can make one run differ from another.
  for (int i = 0; i < 4096; ++i) {
    m.text.cells[i] = 0x0000;
    m.text.attributes[i] = 0x00E1;
  }
  const uint8_t attributes[] = {0x01, 0x21, 0x41, 0x45, 0xE1, 0x81, 0x40, 0xC5};
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; column += 2) {
      // A glyph takes two cells, so a row holds 40 of them and the screen 1000: each of the 256
      // patterns appears at least three times.
      int glyph = (row * 40 + column / 2) % 256;
      // The upper half of the glyphs moves to low byte 57h and counts from 0 again: glyph 127 is
      // 7F56h, glyph 130 is 0257h. The right half of a glyph is the same word with bit 7 set.
      uint16_t word = glyph < 128 ? uint16_t(glyph << 8 | 0x56) : uint16_t((glyph - 128) << 8 | 0x57);
      int cell = row * 80 + column;
      // The row is added in so that the eight attributes run diagonally, and a glyph repeated
      // further down can meet another attribute.
      uint8_t attribute = attributes[(row + column / 2) % 8];
      m.text.cells[cell] = word;
      m.text.cells[cell + 1] = uint16_t(word | 0x80);
      m.text.attributes[cell] = m.text.attributes[cell + 1] = attribute;
    }
  }
}

// Gives each test a directory name of its own but does not create it: making a missing directory
// is part of what a shot is tested for. Tests that put files there first have to create it
// themselves.
class ShotTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::random_device seed;
    directory = std::filesystem::temp_directory_path() /
                ("talmorix-shot-" + std::to_string(seed()) + std::to_string(seed()));
  }
  void TearDown() override {
    // The overload with an error code does not throw on a file system error, and a directory that
    // was never made is no error to it.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
  std::filesystem::path directory;
};

TEST_F(ShotTest, WritesThePictureTheTextVramAndTheText) {
  paint_known_screen();
  // Cell 1999 is the last one of row 24 (25 * 80 - 1). Four different bytes in its code and
  // attribute show both the byte order and where each half of the dump ends.
  pc98().text.cells[1999] = 0xA1B2;
  pc98().text.attributes[1999] = 0xC3D4;
  pc98().text.cells[2000] = 0x5555;  // past the 25 rows: not in the dump
  Monitor monitor;
  ASSERT_EQ(write_shot((directory / "sub").string(), "a", monitor), "");

  Picture picture = read_png(directory / "sub" / "a.png");
  ASSERT_TRUE(picture.read);
  EXPECT_EQ(picture.width, 640u);
  EXPECT_EQ(picture.height, 400u);
  // A time stamp in the picture would make two shots of the same screen differ in their bytes.
  EXPECT_FALSE(picture.has_time);

  std::string tvram = read_bytes(directory / "sub" / "a.tvram");
  // 2000 codes of two bytes, then 2000 attributes of two bytes. The code of cell n is at 2 * n and
  // its attribute at 4000 + 2 * n, so cell 1999 is found at 3998 and 7998.
  ASSERT_EQ(tvram.size(), 8000u);
  EXPECT_EQ(uint8_t(tvram[0]), 0x56);  // cell 0: glyph 0, low byte first
  EXPECT_EQ(uint8_t(tvram[1]), 0x00);
  EXPECT_EQ(uint8_t(tvram[2]), 0xD6);
  EXPECT_EQ(uint8_t(tvram[3998]), 0xB2);
  EXPECT_EQ(uint8_t(tvram[3999]), 0xA1);
  EXPECT_EQ(uint8_t(tvram[4000]), 0x01);  // attribute 0
  EXPECT_EQ(uint8_t(tvram[4001]), 0x00);
  EXPECT_EQ(uint8_t(tvram[7998]), 0xD4);
  EXPECT_EQ(uint8_t(tvram[7999]), 0xC3);

  std::string text = read_bytes(directory / "sub" / "a.txt");
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 25u);
}

TEST_F(ShotTest, TheSameScreenGivesTheSameBytes) {
  paint_known_screen();
  // Two monitors, so that the second picture cannot lean on anything the first one kept from
  // drawing.
  Monitor first, second;
  ASSERT_EQ(write_shot(directory.string(), "one", first), "");
  ASSERT_EQ(write_shot(directory.string(), "two", second), "");
  for (const char* extension : {".png", ".tvram", ".txt"}) {
    std::string a = read_bytes(directory / (std::string("one") + extension));
    // Without this check two missing files would compare as equal.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, read_bytes(directory / (std::string("two") + extension))) << extension;
  }
}

TEST_F(ShotTest, AnUnwritableDirectoryIsReported) {
  std::filesystem::create_directories(directory);
  // A regular file stands where the directory should be. Unlike a directory without write
  // permission, this fails for root too.
  std::ofstream(directory / "file") << "x";
  Monitor monitor;
  EXPECT_NE(write_shot((directory / "file").string(), "a", monitor), "");
}

TEST_F(ShotTest, AFailedWriteNamesThePathAndTheReason) {
  std::vector<uint32_t> pixels(MONITOR_PIXELS);
  // /dev/full can be opened and refuses the bytes only when they are written, so this checks
  // errors after the open; the missing directory below checks the open itself, and that write_png
  // makes no directories.
  EXPECT_EQ(write_png("/dev/full", pixels.data(), MONITOR_WIDTH, MONITOR_HEIGHT),
            "cannot write /dev/full: No space left on device");
  EXPECT_EQ(write_png((directory / "no" / "a.png").string(), pixels.data(), MONITOR_WIDTH,
                      MONITOR_HEIGHT),
            "cannot write " + (directory / "no" / "a.png").string() +
                ": No such file or directory");
}

// PrintScreen's shots: numbered from 001, the first free number, in a directory made when
// missing; where that cannot be, the message says where and why.
TEST_F(ShotTest, PrintScreenTakesTheFirstFreeNumber) {
  Monitor monitor;
  std::string stem, path;
  ASSERT_EQ(write_numbered_shot((directory / "pictures").string(), monitor, stem, path), "");
  EXPECT_EQ(stem, "talmorix-001");
  EXPECT_EQ(path, (directory / "pictures" / "talmorix-001.png").string());
  // Frees 001 while 002 is occupied by a file that is not even a picture. The next shot has to
  // fill the gap, and the one after it has to step over 002 to 003.
  std::filesystem::remove(directory / "pictures" / "talmorix-001.png");
  std::ofstream(directory / "pictures" / "talmorix-002.png") << "kept";
  ASSERT_EQ(write_numbered_shot((directory / "pictures").string(), monitor, stem, path), "");
  EXPECT_EQ(stem, "talmorix-001");
  ASSERT_EQ(write_numbered_shot((directory / "pictures").string(), monitor, stem, path), "");
  EXPECT_EQ(stem, "talmorix-003");
  EXPECT_EQ(read_bytes(directory / "pictures" / "talmorix-002.png"), "kept");
  EXPECT_TRUE(read_png(directory / "pictures" / "talmorix-003.png").read);
  // A dangling link takes its number and is not followed.
  std::filesystem::create_symlink(directory / "elsewhere.png",
                                  directory / "pictures" / "talmorix-004.png");
  ASSERT_EQ(write_numbered_shot((directory / "pictures").string(), monitor, stem, path), "");
  EXPECT_EQ(stem, "talmorix-005");
  // exists() follows links, so it would be true if the shot had been written through the dangling
  // one.
  EXPECT_FALSE(std::filesystem::exists(directory / "elsewhere.png"));

  std::ofstream(directory / "file") << "x";
  std::string problem = write_numbered_shot((directory / "file" / "in").string(), monitor, stem,
                                            path);
  EXPECT_NE(problem.find("cannot make the directory " + (directory / "file" / "in").string()),
            std::string::npos)
      << problem;
  EXPECT_NE(problem.find("Not a directory"), std::string::npos) << problem;
}

// Every name in `directory` with its bytes, a link as "-> TARGET": what a shot may have
// changed there, hidden files of its own included.
std::map<std::string, std::string> contents(const std::filesystem::path& directory) {
  std::map<std::string, std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // The link test has to come first, because is_directory() and reading the bytes would both
    // follow the link and describe its target.
    found[name] = entry.is_symlink()     ? "-> " + std::filesystem::read_symlink(entry).string()
                  : entry.is_directory() ? "a directory"
                                         : read_bytes(entry.path());
  }
  return found;
}

// What is in the shots directory before `shot notes`: the player's own files stay byte for
// byte and no link is followed; only an earlier shot's files are replaced.
struct InTheWay {
  // Becomes part of the test's name, where GoogleTest takes only letters, digits and underscores.
  const char* name;
  // Made in the directory (`outside` is a directory beside it); true when the shot goes in.
  bool (*make)(const std::filesystem::path& shots, const std::filesystem::path& outside);
};

void put(const std::filesystem::path& path, const std::string& bytes) {
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before the shot looks at it. An existing file is cut to nothing first.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs before the test paints the known screen, so the files it leaves show another moment than
// the shot that is to replace them.
bool earlier_shot(const std::filesystem::path& shots, const std::filesystem::path&) {
  Monitor monitor;
  EXPECT_EQ(write_shot(shots.string(), "notes", monitor), "");
  return true;
}

const InTheWay InTheWayCases[] = {
    {"the_players_notes_txt",
     [](const std::filesystem::path& shots, const std::filesystem::path&) {
       put(shots / "notes.txt", "buy wax\n");
       return false;
     }},
    {"the_players_picture",
     [](const std::filesystem::path& shots, const std::filesystem::path&) {
       // A valid PNG, but of 32 by 20 pixels: being a picture is not enough to pass for an earlier
       // shot.
       std::vector<uint32_t> pixels(32 * 20, 0x00FF00);
       EXPECT_EQ(write_png((shots / "notes.png").string(), pixels.data(), 32, 20), "");
       return false;
     }},
    {"a_link_to_a_file_elsewhere",
     [](const std::filesystem::path& shots, const std::filesystem::path& outside) {
       put(outside / "precious", "mine");
       std::filesystem::create_symlink(outside / "precious", shots / "notes.png");
       return false;
     }},
    {"a_dangling_link",
     [](const std::filesystem::path& shots, const std::filesystem::path& outside) {
       std::filesystem::create_symlink(outside / "made-through-the-link", shots / "notes.tvram");
       return false;
     }},
    {"a_directory",
     [](const std::filesystem::path& shots, const std::filesystem::path&) {
       std::filesystem::create_directory(shots / "notes.txt");
       return false;
     }},
    {"an_earlier_shot", earlier_shot},
    {"an_earlier_shot_without_its_text",
     [](const std::filesystem::path& shots, const std::filesystem::path& outside) {
       earlier_shot(shots, outside);
       // The picture and the dump that remain are enough to be taken for an earlier shot, and the
       // missing text is written anew.
       std::filesystem::remove(shots / "notes.txt");
       return true;
     }},
    {"an_earlier_shot_beside_the_players_text",
     [](const std::filesystem::path& shots, const std::filesystem::path& outside) {
       earlier_shot(shots, outside);
       put(shots / "notes.txt", "buy wax\n");
       return false;
     }},
    {"an_earlier_shot_whose_dump_is_the_players",
     [](const std::filesystem::path& shots, const std::filesystem::path& outside) {
       earlier_shot(shots, outside);
       // One byte short of the 8000 of a dump, so its size alone tells that it is not one.
       put(shots / "notes.tvram", std::string(7999, 'x'));
       return false;
     }},
};

class ShotInTheWay : public ShotTest, public ::testing::WithParamInterface<InTheWay> {};

TEST_P(ShotInTheWay, ReplacesOnlyAnEarlierShotAndFollowsNoLink) {
  const std::filesystem::path shots = directory / "shots", outside = directory / "outside";
  std::filesystem::create_directories(shots);
  std::filesystem::create_directories(outside);
  const bool goes_in = GetParam().make(shots, outside);
  // Taken after the case has set the scene and before the shot, so that any difference later on is
  // the shot's doing.
  const auto before = contents(shots), outside_before = contents(outside);
  paint_known_screen();
  Monitor monitor;
  const std::string problem = write_shot(shots.string(), "notes", monitor);
  EXPECT_EQ(contents(outside), outside_before);
  if (!goes_in) {
    EXPECT_NE(problem.find("is there already"), std::string::npos) << problem;
    EXPECT_EQ(contents(shots), before);
    return;
  }
  ASSERT_EQ(problem, "");
  Monitor again;
  // The same screen shot into an empty directory gives the files to expect. Equal contents mean
  // that no old file survived and that nothing else was left beside the new ones.
  ASSERT_EQ(write_shot((directory / "fresh").string(), "notes", again), "");
  EXPECT_EQ(contents(shots), contents(directory / "fresh"));
}

INSTANTIATE_TEST_SUITE_P(Shot, ShotInTheWay, ::testing::ValuesIn(InTheWayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A shot on a full disk (a file size limit in a child, which makes a write past it fail as
// a full disk does) is said and leaves nothing of its own behind: neither an empty or cut
// file under its names nor one of its unfinished files, and an earlier shot stays whole.
TEST_F(ShotTest, AFullDiskLeavesNoFileBehind) {
  struct Limit {
    const char* what;
    rlim_t bytes;
  };
  // The limit holds for each file by itself and not for their sum. 7000 bytes cannot take the 8000
  // of the dump, however small the picture is.
  const Limit limits[] = {{"nothing fits", 0},
                          {"the picture is cut", 300},
                          {"the dump is cut after a whole picture", 7000}};
  for (bool earlier : {false, true}) {
    for (const Limit& limit : limits) {
      SCOPED_TRACE(std::string(limit.what) + (earlier ? ", over an earlier shot" : ""));
      const std::filesystem::path shots = directory / "full";
      std::filesystem::remove_all(shots);
      std::filesystem::create_directories(shots);
      Monitor monitor;
      if (earlier) {
        ASSERT_EQ(write_shot(shots.string(), "a", monitor), "");
      }
      const auto before = contents(shots);
      int pipe_ends[2];
      ASSERT_EQ(pipe(pipe_ends), 0);
      // A process without privileges cannot raise a lowered hard limit again, so the limit is set
      // in a child that ends with it. The child also paints only its own copy of the machine.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(pipe_ends[0]);
        // The signal's default action ends the process. Ignored, it lets the write fail with EFBIG
        // instead, whose text is the "File too large" expected below.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small {
          limit.bytes, limit.bytes
        };
        setrlimit(RLIMIT_FSIZE, &small);
        paint_known_screen();
        std::string stem, path;
        const std::string said = write_shot(shots.string(), "a", monitor) + "\n" +
                                 write_numbered_shot(shots.string(), monitor, stem, path);
        // The file size limit does not apply to a pipe, so the messages get out. _exit leaves
        // without running the test program's exit handlers or flushing output buffers inherited
        // from the parent.
        if (write(pipe_ends[1], said.data(), said.size()) < 0) _exit(2);
        _exit(0);
      }
      // The parent's copy of the write end has to go, or the read loop would never see the end of
      // the pipe. Reading comes before waitpid so that the child cannot stay blocked on a full
      // pipe.
      close(pipe_ends[1]);
      std::string said;
      char buffer[512];
      for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<size_t>(got));
      }
      close(pipe_ends[0]);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      const size_t line = said.find('\n');
      ASSERT_NE(line, std::string::npos);
      const std::string shot = said.substr(0, line), numbered = said.substr(line + 1);
      // rfind with position 0 can match only at the start, which makes this a test for a prefix.
      // It ends at "a." because the file that fails depends on the limit.
      EXPECT_EQ(shot.rfind("cannot write " + (shots / "a.").string(), 0), 0u) << shot;
      EXPECT_NE(shot.find("File too large"), std::string::npos) << shot;
      EXPECT_EQ(numbered,
                "cannot write " + (shots / "talmorix-001.png").string() + ": File too large");
      EXPECT_EQ(contents(shots), before);
    }
  }
}

TEST(PrintScreenDirectory, TheShotsOptionElseThePicturesDirectoryElseHere) {
  std::random_device seed;
  const std::filesystem::path config = std::filesystem::temp_directory_path() /
                                       ("talmorix-dirs-" + std::to_string(seed()));
  std::filesystem::create_directories(config);
  std::ofstream(config / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  struct Case {
    const char* name;
    bool shots_given;
    std::map<std::string, std::string> environment;
    std::string chosen;
  };
  // The expected values follow one fall-back after another: a relative XDG_PICTURES_DIR is passed
  // over for the home directory, $HOME in user-dirs.dirs is replaced by /h, and without any
  // variable the current directory is left.
  const Case cases[] = {
      {"--shots", true, {{"XDG_PICTURES_DIR", "/p"}, {"HOME", "/h"}}, "out"},
      {"XDG_PICTURES_DIR", false, {{"XDG_PICTURES_DIR", "/p"}, {"HOME", "/h"}}, "/p"},
      {"relative XDG_PICTURES_DIR", false, {{"XDG_PICTURES_DIR", "p"}, {"HOME", "/h"}}, "/h"},
      {"user-dirs.dirs",
       false,
       {{"XDG_CONFIG_HOME", config.string()}, {"HOME", "/h"}},
       "/h/Bilder"},
      {"home", false, {{"XDG_CONFIG_HOME", "/none"}, {"HOME", "/h"}}, "/h"},
      {"nothing known", false, {}, "."},
  };
  for (const Case& c : cases) {
    Environment environment = [&c](const char* name) -> const char* {
      auto found = c.environment.find(name);
      // Answers as getenv does, with a null pointer for a variable that is not set. The pointer
      // stays valid because the map belongs to the constant table.
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(print_screen_directory("out", c.shots_given, environment), c.chosen) << c.name;
  }
  std::filesystem::remove_all(config);
}

// The golden picture: compared by its pixels, so that another zlib may pack it differently.
// TALMORIX_UPDATE_GOLDEN=1 writes it afresh.
TEST_F(ShotTest, TheKnownScreenMatchesTheGoldenPicture) {
  paint_known_screen();
  std::filesystem::path golden =
      std::filesystem::path(TALMORIX_SOURCE_DIR) / "tests/host/golden/known_screen.png";
  std::filesystem::path actual = golden;
  actual.replace_filename("known_screen.actual.png");
  std::vector<uint32_t> pixels(MONITOR_PIXELS);
  Monitor monitor;
  monitor.draw(pixels.data());
  // Being set is enough, whatever the value. The file is read back below, so an update run also
  // checks that what it wrote can be decoded.
  if (std::getenv("TALMORIX_UPDATE_GOLDEN") != nullptr) {
    ASSERT_EQ(write_png(golden.string(), pixels.data(), MONITOR_WIDTH, MONITOR_HEIGHT), "");
  }
  Picture want = read_png(golden);
  ASSERT_TRUE(want.read) << "no golden picture at " << golden;
  std::vector<uint8_t> got;
  for (uint32_t p : pixels) {
    // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the bytes are put
    // in the order read_png gives.
    got.push_back(uint8_t(p >> 16));
    got.push_back(uint8_t(p >> 8));
    got.push_back(uint8_t(p));
  }
  if (got != want.rgb) {
    // The drawn picture is kept beside the golden one for comparison by eye, and a later run that
    // matches removes it.
    write_png(actual.string(), pixels.data(), MONITOR_WIDTH, MONITOR_HEIGHT);
    ADD_FAILURE() << "the picture differs from " << golden << "; see " << actual;
  } else {
    std::error_code ignored;
    std::filesystem::remove(actual, ignored);
  }
}

}  // namespace
