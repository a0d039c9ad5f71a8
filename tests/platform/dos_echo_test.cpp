// The console's copy of its text on the host's streams.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/face/cpu.h"
#include "platform/face/dos.h"
#include "support/machine_fixture.h"

namespace {

// What has reached the host file, read past the FILE's buffer, so that only flushed bytes
// count.
std::string flushed(FILE* file) {
  std::string bytes;
  char chunk[256];
  off_t at = 0;
  for (;;) {
    // pread takes its own offset and leaves the descriptor's position alone, so a test can look at
    // the file and then go on writing through the same FILE.
    ssize_t got = pread(fileno(file), chunk, sizeof chunk, at);
    // Zero is the end of the file; an error also ends the loop, with whatever was read so far.
    if (got <= 0) {
      return bytes;
    }
    bytes.append(chunk, static_cast<size_t>(got));
    at += got;
  }
}

class EchoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out = std::tmpfile();
    err = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    MachineConfig config = quiet_config();
    config.host_stdout = out;
    config.host_stderr = err;
    machine_reset(config);
  }
  void TearDown() override {
    // Reset first, close second: the reset gives the machine a configuration without these two
    // streams, so it is not left holding a closed FILE.
    machine_reset(quiet_config());
    std::fclose(out);
    std::fclose(err);
  }
  FILE* out = nullptr;
  FILE* err = nullptr;
};

TEST_F(EchoTest, BeforeDisplayShiftJisReachesStdoutAsUtf8) {
  // "メモリーが足りません (%d/%d)\n" in Shift-JIS
  dos_printf("\x83\x81\x83\x82\x83\x8A\x81\x5B\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1"
             " (%d/%d)\n",
             1999, 2000);
  EXPECT_EQ(flushed(out), "メモリーが足りません (1999/2000)\n");
  EXPECT_EQ(flushed(err), "");
}

TEST_F(EchoTest, StdoutGetsTextAndLineEndsOnly) {
  REGS regs{};
  // INT 29h takes one character in AL, so the escape sequence arrives a byte at a time and has to
  // be recognised across five separate calls.
  for (unsigned char c : std::string("\x1b[37m")) {
    regs.h.al = c;
    int86(0x29, &regs, &regs);
  }
  // The escape sequences, backspace, carriage return and bell leave nothing in the file; the two
  // line feeds do, which is why the expected text has an empty line after the version.
  dos_printf("\x1b[>1l\x1b[>5l\x1b[2JTalmorix ver 1.00\n\b\r\x07\n");
  // 0xB1 alone is a half-width katakana, while 0x81 0x40 is one double-byte character, the
  // ideographic space U+3000. Backslash and tilde stay ASCII.
  dos_puts_stdout("\\ \xB1\x81\x40~\n");
  EXPECT_EQ(flushed(out), "Talmorix ver 1.00\n\n\\ ｱ\u3000~\n");
}

TEST_F(EchoTest, WhileDisplayUpNonBlankLinesGoToStderr) {
  dos_printf("\x1b[>1h\x1b[>5h\x1b[2J");
  // "\nマップデータが変です\n" in Shift-JIS
  dos_printf("\n\x83\x7D\x83\x62\x83\x76\x83\x66\x81\x5B\x83\x5E\x82\xAA\x95\xCF\x82\xC5\x82\xB7\n");
  // The first row holds only blanks, the double-byte space among them, and yields no line at all;
  // the second loses its trailing blanks and arrives as "kept".
  dos_printf("  \x81\x40 \nkept   \n");
  dos_printf("\x1b[06;01H");
  for (int i = 0; i < 80; ++i) {
    dos_puts_stdout(" ");
  }
  // Neither text ends in a line feed: the cursor move ends the first line and the clear ends the
  // second, and each reaches stderr with a newline added.
  dos_printf("\x1b[01;01Hcut by a move\x1b[02;01Hand by a clear\x1b[2J");
  EXPECT_EQ(flushed(err), "マップデータが変です\nkept\ncut by a move\nand by a clear\n");
  EXPECT_EQ(flushed(out), "");
  // The switch comes in mid-line: the text before it is finished on stderr, the text after it goes
  // to stdout.
  dos_printf("half a line\x1b[>1lafter\n");
  EXPECT_EQ(flushed(err), "マップデータが変です\nkept\ncut by a move\nand by a clear\nhalf a line\n");
  EXPECT_EQ(flushed(out), "after\n");
}

TEST_F(EchoTest, UnknownDoubleByteBecomesReplacementCharacter) {
  // The pair gives a single U+FFFD, whose UTF-8 form is EF BF BD, not one for each byte.
  dos_puts_stdout("\x85\x40\n");
  EXPECT_EQ(flushed(out), "\xEF\xBF\xBD\n");
}

}  // namespace
