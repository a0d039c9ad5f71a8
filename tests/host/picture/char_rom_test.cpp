// The character ROM read from a hex file of our own: each line that names a code the ROM wants
// gives that code its shape, whatever the line's ending; a line of the wrong form leaves the
// code its empty box, and the last of two lines for one code wins.
#include "host/picture/char_rom.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A shape of 16 (narrow) or 32 (wide) bytes, each byte `seed` plus its index.
std::string shape_hex(int bytes, int seed) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string hex;
  for (int i = 0; i < bytes; ++i) {
    const int value = (seed + i) & 0xFF;
    hex += Digits[value >> 4];
    hex += Digits[value & 15];
  }
  return hex;
}

std::array<uint8_t, 16> narrow(int seed) {
  std::array<uint8_t, 16> bytes{};
  for (int i = 0; i < 16; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(seed + i);
  return bytes;
}

std::array<uint8_t, 16> box() {
  std::array<uint8_t, 16> b{};
  b[1] = b[14] = 0x7E;
  for (int y = 2; y < 14; ++y) b[static_cast<size_t>(y)] = 0x42;
  return b;
}

std::array<uint8_t, 16> single(uint8_t code) {
  std::array<uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), rom_single_pattern(code), 16);
  return bytes;
}

class CharRom : public ::testing::Test {
 protected:
  void TearDown() override {
    std::filesystem::remove(file_path);
    char_rom_load(UNIFONT_JP_PATH);
  }
  void load(const std::string& text) {
    file_path = std::filesystem::temp_directory_path() /
                ("talmorix-rom-" + std::to_string(getpid()) + ".hex");
    std::ofstream(file_path, std::ios::binary) << text;
    ASSERT_TRUE(char_rom_load(file_path.string()));
  }
  std::filesystem::path file_path;
};

TEST_F(CharRom, EachWellFormedLineGivesItsCodeAShape) {
  std::string lower = shape_hex(16, 0xA0);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  load("0041:" + shape_hex(16, 0x10) + "\n" +            // 'A'
       "0042:" + shape_hex(16, 0x20) + "\r\n" +          // 'B', a line ended as DOS ends it
       "0000043:" + shape_hex(16, 0x30) + "\n" +         // 'C': seven digits of code
       "0044:" + shape_hex(16, 0x40).substr(1) + "\n" +  // 'D': a digit short
       "0045:" + shape_hex(16, 0x50) + "\n" +            // 'E' twice: the second wins
       "0045:" + shape_hex(16, 0x58) + "\n" +            //
       "0046:" + shape_hex(32, 0x60) + "\n" +            // 'F': a wide shape, not for a narrow code
       "\n" +                                            // an empty line
       ":" + shape_hex(16, 0x70) + "\n" +                // no code
       "0048:" + shape_hex(16, 0x80).replace(5, 1, "Z") + "\n" +  // 'H': a letter not hex
       "004a:" + lower + "\n" +                                   // 'J', in small letters
       "FF61:" + shape_hex(16, 0xC0) + "\n" +  // the half-width full stop, code A1h
       "4E9C:" + shape_hex(16, 0xD0) + "\n" +  // JIS 3021h, narrow: in the middle
       "0047:" + shape_hex(16, 0xE0));         // 'G', with no line feed at the end
  EXPECT_EQ(single('A'), narrow(0x10));
  EXPECT_EQ(single('B'), narrow(0x20));
  EXPECT_EQ(single('C'), box());
  EXPECT_EQ(single('D'), box());
  EXPECT_EQ(single('E'), narrow(0x58));
  EXPECT_EQ(single('F'), box());
  EXPECT_EQ(single('H'), box());
  EXPECT_EQ(single('J'), narrow(0xA0));
  EXPECT_EQ(single(0xA1), narrow(0xC0));
  EXPECT_EQ(single('G'), narrow(0xE0));
  EXPECT_EQ(single('I'), box());
  const uint8_t* wide = rom_double_pattern(0x3021);
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(wide[2 * y], (0xD0 + y) >> 4 & 0x0F) << y;
    EXPECT_EQ(wide[2 * y + 1], ((0xD0 + y) << 4) & 0xF0) << y;
  }
}

// The file is read a piece at a time (64 KB): a line is taken whole wherever a piece ends,
// and a line longer than a piece as well. A filler line puts the first piece's end at each
// place of a line in turn, among lines for every printable and half-width code, all of which
// must arrive.
TEST_F(CharRom, ALineIsTakenWholeWhereverTheFileIsCutIntoPieces) {
  static const char Digits[] = "0123456789ABCDEF";
  std::vector<std::pair<uint8_t, uint32_t>> codes;  // the ROM's code and its character
  for (int code = 0x21; code <= 0x7E; ++code) codes.emplace_back(code, code);
  for (int code = 0xA1; code <= 0xDF; ++code) codes.emplace_back(code, 0xFF61 + code - 0xA1);
  std::string lines;
  for (size_t i = 0; i < codes.size(); ++i) {
    const uint32_t u = codes[i].second;
    lines += std::string{Digits[u >> 12 & 15], Digits[u >> 8 & 15], Digits[u >> 4 & 15],
                         Digits[u & 15]} +
             ":" + shape_hex(16, static_cast<int>(i)) + "\n";
  }
  const size_t line_bytes = 38;
  std::vector<size_t> fillers{200000};  // longer than a piece
  for (size_t cut = 0; cut < line_bytes; ++cut) fillers.push_back(65536 - 3000 - cut);
  for (size_t filler : fillers) {
    load("0001:" + std::string(filler - 6, '0') + "\n" + lines);
    for (size_t i = 0; i < codes.size(); ++i) {
      ASSERT_EQ(single(codes[i].first), narrow(static_cast<int>(i)))
          << "code " << static_cast<int>(codes[i].first) << " after a filler of " << filler;
    }
  }
}

// The real font: its shapes for a few codes the game shows, as its file gives them.
TEST(CharRomFont, TheInstalledFontGivesTheGamesCharacters) {
  if (!std::filesystem::exists(UNIFONT_JP_PATH)) GTEST_SKIP() << "no " << UNIFONT_JP_PATH;
  ASSERT_TRUE(char_rom_load(UNIFONT_JP_PATH));
  std::ifstream in(UNIFONT_JP_PATH);
  int found = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("0041:", 0) != 0 && line.rfind("4E9C:", 0) != 0) continue;
    const std::string hex = line.substr(5);
    const uint8_t* pattern = line[0] == '0' ? rom_single_pattern('A') : rom_double_pattern(0x3021);
    for (size_t i = 0; i < hex.size() / 2; ++i) {
      EXPECT_EQ(pattern[i], std::stoi(hex.substr(2 * i, 2), nullptr, 16)) << line;
    }
    ++found;
  }
  EXPECT_EQ(found, 2);
}

}  // namespace
