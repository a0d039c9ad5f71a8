// The font in the user-glyph RAM: installed over the machine's glyphs and restored exactly.
#include "text/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/bfnt_file.h"
#include "support/game_fixture.h"

namespace {

// UTF-8 of the two messages as the host's terminal shows them.
const std::string NoMemoryMessage = "メモリが足りない";
const std::string BadFontMessage = "フォントファイルが変です";

class FontTest : public GameDriveTest {
 protected:
  void SetUp() override {
    GameDriveTest::SetUp();
    restart(512);
  }
  void TearDown() override {
    GameDriveTest::TearDown();
    if (out != nullptr) std::fclose(out);
  }
  // A fresh machine on the same drive, with `kb` of memory and its console captured.
  void restart(uint32_t kb) {
    if (out != nullptr) std::fclose(out);
    out = std::tmpfile();
    config.host_stdout = out;
    config.memory_kb = kb;
    machine_reset(config);
  }
  std::string console_text() {
    std::fflush(out);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    return text;
  }
  FILE* out = nullptr;
};

TEST_F(FontTest, InstallPutsEveryGlyphAtItsCode) {
  const BfntFile font = font_file(256);
  put_file("TALMORIX.FNT", font.bytes());
  ASSERT_EQ(font_install("A:\\TALMORIX.FNT"), 0);
  // Glyph g lands at index g: codes 7600h..767Fh, then 7700h..777Fh. Each line's first byte
  // is the left half.
  for (int g = 0; g < 256; ++g) {
    for (int b = 0; b < 32; ++b) {
      ASSERT_EQ(pc98().glyphs.patterns[g][b], static_cast<uint8_t>(font.data[32 * g + b]))
          << "glyph " << g << " byte " << b;
    }
  }
  EXPECT_FALSE(pc98().glyphs.dot_access);
  EXPECT_EQ(console_text(), "");
  font_restore();
}

TEST_F(FontTest, RestoreBringsBackTheMachineGlyphs) {
  put_file("TALMORIX.FNT", font_file(256).bytes());
  ASSERT_EQ(font_install("A:\\TALMORIX.FNT"), 0);
  ASSERT_FALSE(glyphs_as_at_power_on());
  font_restore();
  EXPECT_TRUE(glyphs_as_at_power_on());
  font_restore();  // a second restore has nothing left to put back
  EXPECT_TRUE(glyphs_as_at_power_on());
}

TEST_F(FontTest, LargerFontInstallsItsFirst256Glyphs) {
  const BfntFile font = font_file(300);
  put_file("TALMORIX.FNT", font.bytes());
  ASSERT_EQ(font_install("A:\\TALMORIX.FNT"), 0);
  EXPECT_EQ(pc98().glyphs.patterns[255][31], static_cast<uint8_t>(font.data[32 * 255 + 31]));
  font_restore();
  EXPECT_TRUE(glyphs_as_at_power_on());
}

// An unusable font leaves the machine's glyphs untouched and gives the font message.
TEST_F(FontTest, RefusesFontsOfTheWrongShape) {
  struct Case {
    const char* name;
    BfntFile file;
  };
  auto changed = [](auto change) {
    BfntFile f = font_file(256);
    change(f);
    return f;
  };
  const Case cases[] = {
      {"255 glyphs", font_file(255)},
      {"two bits a dot", changed([](BfntFile& f) { f.colour = 1; f.data += f.data; })},
      {"8 dots wide", changed([](BfntFile& f) { f.width = 8; })},
      {"8 lines high", changed([](BfntFile& f) { f.height = 8; })},
      {"no glyphs at all", changed([](BfntFile& f) { f.data = ""; f.first = 1; f.last = 0; })},
  };
  for (const Case& c : cases) {
    restart(512);
    put_file("TALMORIX.FNT", c.file.bytes());
    EXPECT_EQ(font_install("A:\\TALMORIX.FNT"), 2) << c.name;
    EXPECT_TRUE(glyphs_as_at_power_on()) << c.name;
    EXPECT_EQ(console_text(), BadFontMessage + "\n") << c.name;
  }
}

TEST_F(FontTest, MissingFontFile) {
  EXPECT_EQ(font_install("A:\\TALMORIX.FNT"), 2);
  EXPECT_TRUE(glyphs_as_at_power_on());
  EXPECT_EQ(pc98().glyphs.generation, 0u);
  EXPECT_EQ(console_text(), BadFontMessage + "\n");
}

TEST_F(FontTest, NoMemoryForTheSavedGlyphs) {
  struct Case {
    uint32_t kb;
    int16_t result;
    std::string message;
  };
  // 4 KB holds no 8192-byte save area; 12 KB holds it but not the font's block as well.
  for (const Case& c : {Case{4, 1, NoMemoryMessage}, Case{12, 2, BadFontMessage}}) {
    restart(c.kb);
    put_file("TALMORIX.FNT", font_file(256).bytes());
    EXPECT_EQ(font_install("A:\\TALMORIX.FNT"), c.result) << c.kb << " KB";
    EXPECT_TRUE(glyphs_as_at_power_on());
    EXPECT_EQ(console_text(), c.message + "\n") << c.kb << " KB";
  }
}

TEST_F(FontTest, GlyphTransfersRunOnIntoTheNextCodeRow) {
  uint8_t written[3 * 32];
  for (int i = 0; i < 96; ++i) written[i] = static_cast<uint8_t>(0xC3 ^ i);
  cg_write_glyphs(3, 0x767E, written);
  for (int b = 0; b < 32; ++b) {
    EXPECT_EQ(pc98().glyphs.patterns[126][b], written[b]);
    EXPECT_EQ(pc98().glyphs.patterns[127][b], written[32 + b]);
    EXPECT_EQ(pc98().glyphs.patterns[128][b], written[64 + b]);
  }
  EXPECT_EQ(pc98().glyphs.patterns[129][0], glyph_power_on_byte(129, 0));
  uint8_t read[3 * 32] = {};
  cg_read_glyphs(3, 0x767E, read);
  for (int i = 0; i < 96; ++i) EXPECT_EQ(read[i], written[i]) << i;
  EXPECT_FALSE(pc98().glyphs.dot_access);
}

TEST_F(FontTest, ReadingTakesTheLeftHalfFirst) {
  uint8_t read[32];
  cg_read_glyphs(1, 0x7705, read);
  for (int b = 0; b < 32; ++b) EXPECT_EQ(read[b], glyph_power_on_byte(133, b)) << b;
}

}  // namespace
