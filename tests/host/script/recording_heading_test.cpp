/*
 * Checks the text form of a recording's heading by writing it with the recording functions and
 * reading it back through `parse_script`. One builder makes a complete sample recording from small
 * helper values. The round trip test expects those values back, and the damage test changes one
 * spot of the same text at a time and expects a refusal. The changes are found by literal pieces
 * of the sample, so a different value or wording in the builder must be matched in the damage
 * table. The remaining tests cover plain scripts, the limit on files and the display of times.
 */
#include "host/script/recording_heading.h"

#include <gtest/gtest.h>

#include <string>

#include "host/script/script.h"

namespace {

// Only the digest of `bytes` goes into the record, so a reader can check such a file but not
// restore it; `carried` keeps its default, which the round trip expects to read as false.
RecordedFile game_file(const std::string& name, const std::string& bytes) {
  RecordedFile file;
  file.name = name;
  file.digest = sha256(bytes);
  return file;
}

// The digest comes from the same bytes as the contents, so the two agree until a damage case
// alters one of them.
RecordedFile carried_file(const std::string& name, const std::string& bytes) {
  RecordedFile file = game_file(name, bytes);
  file.carried = true;
  file.contents = bytes;
  return file;
}

RaceClaim finished_race() {
  RaceClaim claim;
  claim.course = "SLALOM.MAP";
  claim.finished = true;
  // 5008 hundredths are 50 seconds and 8 hundredths, written as 0:50.08; the damage cases search
  // for that text.
  claim.hundredths = 5008;
  claim.rank = 2;
  claim.name = "RE C\u2605%";  // a blank, a sign of the font, a percent sign
  claim.date = "12/24/26";
  claim.title = "RED FLAG SLALOM";
  return claim;
}

// A score file of more than one `data` line, with every byte value in it.
std::string score_bytes() {
  std::string bytes;
  // The 7 bytes past three full lines make the last line a short one. As 7 and 256 share no
  // factor, `i * 7 % 256` goes through all 256 values before it repeats.
  for (int i = 0; i < 3 * static_cast<int>(CARRIED_BYTES_A_LINE) + 7; ++i) {
    bytes += static_cast<char>(i * 7 % 256);
  }
  return bytes;
}

// The order matters: SLALOM.SCR comes directly before EMPTY.SCR, so the last `data` line ahead of
// EMPTY.SCR belongs to SLALOM.SCR, which the cut-short case relies on. The arguments include an
// empty one and one with a blank, a newline and a percent sign, which must survive a format made
// of lines and words.
std::string recording_text() {
  std::string text = "# a heading comment\n";
  text += recording_opening_lines("talmorix 1.0.0", DosDate{2026, 12, 24}, 384, 59.94,
                                  {"30", "", "a b\n%"});
  text += "wait 60\nclick left\n";
  text += recorded_file_lines(game_file("DESCENT.MAP", "map"));
  text += recorded_file_lines(carried_file("SLALOM.SCR", score_bytes()));
  text += recorded_file_lines(carried_file("EMPTY.SCR", ""));
  text += "wait 10\n";
  text += race_claim_line(finished_race());
  // Only the course is set, so `finished` keeps its default and the claim is read back as a race
  // not finished.
  RaceClaim aborted;
  aborted.course = "BUNNY.MAP";
  text += race_claim_line(aborted);
  text += "quit\n" + recording_end_line(3, 71);
  return text;
}

TEST(RecordingHeading, WhatIsWrittenReadsBackAndTheScriptStaysAScript) {
  Script script;
  std::string error;
  ASSERT_TRUE(parse_script(recording_text(), script, error)) << error;
  EXPECT_EQ(script.commands().size(), 4u);  // wait, click, wait, quit: the "#:" lines aside
  const RecordingHeading* heading = script.recording();
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->program, "talmorix 1.0.0");
  EXPECT_EQ(heading->date.year, 2026);
  EXPECT_EQ(heading->date.day, 24);
  EXPECT_EQ(heading->memory_kb, 384u);
  // Compared exactly, so the text must hold enough digits to give the same double again.
  EXPECT_EQ(heading->refresh_hz, 59.94);
  EXPECT_EQ(heading->game_arguments, (std::vector<std::string>{"30", "", "a b\n%"}));
  ASSERT_EQ(heading->files.size(), 3u);
  EXPECT_FALSE(heading->files[0].carried);
  EXPECT_EQ(heading->files[0].digest, sha256("map"));
  EXPECT_TRUE(heading->files[1].carried);
  EXPECT_EQ(heading->files[1].contents, score_bytes());
  EXPECT_EQ(heading->files[2].contents, "");
  ASSERT_EQ(heading->claims.size(), 2u);
  const RaceClaim& claim = heading->claims[0];
  EXPECT_EQ(claim.course, "SLALOM.MAP");
  EXPECT_EQ(claim.hundredths, 5008u);
  EXPECT_EQ(claim.rank, 2);
  EXPECT_EQ(claim.name, finished_race().name);
  EXPECT_EQ(claim.title, "RED FLAG SLALOM");
  EXPECT_FALSE(heading->claims[1].finished);
  EXPECT_TRUE(heading->ended);
  EXPECT_EQ(heading->end_status, 3);
  EXPECT_EQ(heading->end_retraces, 71u);
}

// The race line here is malformed and would be refused inside a recording; without a `#:
// recording` line it counts as an ordinary comment, so parsing succeeds.
TEST(RecordingHeading, AScriptWithoutTheRecordingLineIsNoRecordingAndItsColonCommentsStay) {
  Script script;
  std::string error;
  ASSERT_TRUE(parse_script("#: race finished anything\nwait 1\n", script, error)) << error;
  EXPECT_EQ(script.recording(), nullptr);
}

// Each a change to a whole recording that makes it damaged, and what the refusal says.
TEST(RecordingHeading, ADamagedLineIsRefusedWithWhatIsWrong) {
  // Where several fields share a line, the cases expect the same message, the form of the whole
  // line: a bad month, too much memory and too high a refresh all give "date YYYY-MM-DD". The "no
  // options" case turns `#: options` into `# options`, a plain comment, so the heading lacks that
  // line.
  const std::string whole = recording_text();
  const std::string score_digest = digest_hex(sha256(score_bytes()));
  const struct {
    const char* what;
    std::string from, to;  // the first `from` in the recording becomes `to`
    const char* says;
  } Cases[] = {
      {"a carried byte changed", "#: data ", "#: data B", "a damaged recording line: data"},
      {"a carried file cut short", "#: carry EMPTY.SCR", "#: carry EMPTY.SCR",
       "a carried file is cut short"},  // replaced below: the last data line of SLALOM.SCR gone
      {"a carried file's digest", score_digest, std::string(64, '0'), "is damaged"},
      {"a path for a name", "#: file DESCENT.MAP", "#: file ..\\DESCENT.MAP", "NAME SHA256"},
      {"a drive and root", "#: file DESCENT.MAP", "#: file A:\\DESCENT.MAP", "NAME SHA256"},
      {"a subdirectory", "#: file DESCENT.MAP", "#: file X/DESCENT.MAP", "NAME SHA256"},
      {"a device's name", "#: file DESCENT.MAP", "#: file CON", "NAME SHA256"},
      {"a name not folded", "#: file DESCENT.MAP", "#: file descent.map", "NAME SHA256"},
      {"a name twice", "#: carry EMPTY.SCR", "#: carry SLALOM.SCR", "named twice"},
      {"a digest of capitals", "#: file DESCENT.MAP ", "#: file DESCENT.MAP A", "NAME SHA256"},
      {"a carry too large", "#: carry EMPTY.SCR " + digest_hex(sha256("")) + " 0",
       "#: carry EMPTY.SCR " + digest_hex(sha256("")) + " 99999999", "SIZE"},
      {"seconds past 59", " 0:50.08 ", " 0:60.08 ", "M:SS.HH"},
      {"a place past 10", " 0:50.08 2 ", " 0:50.08 11 ", "M:SS.HH"},
      {"a name not escaped", "=RE%20C", "RE%20C", "M:SS.HH"},
      {"a bad escape", "=RE%20C", "=RE%2", "M:SS.HH"},
      {"an unknown kind of race", "race finished", "race won", "finished|aborted"},
      {"an unknown line", "#: options", "#: optionz", "unknown recording line 'optionz'"},
      {"a second recording line", "#: options", "#: recording 1 =x\n#: options",
       "second `#: recording`"},
      {"a later format", "#: recording 1 ", "#: recording 2 ", "format 2"},
      {"a date that is none", "2026-12-24", "2026-13-24", "date YYYY-MM-DD"},
      {"memory past 640", "memory 384", "memory 641", "date YYYY-MM-DD"},
      {"a refresh past 500", "refresh 59.94", "refresh 1e9", "date YYYY-MM-DD"},
      {"a line after the end", "#: end 3 71\n", "#: end 3 71\n#: end 3 71\n", "after `#: end`"},
      {"a status past 255", "#: end 3 71", "#: end 300 71", "STATUS RETRACES"},
      {"no options", "#: options", "#: argument =1\n# options", "names no options"},
  };
  for (const auto& c : Cases) {
    std::string text = whole;
    const size_t at = text.find(c.from);
    // A piece no longer in the sample would leave the text undamaged, so this stops the test and
    // names the case to update.
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    // The replacement above changed nothing for this case. Searching backwards from EMPTY.SCR
    // finds the last `data` line of SLALOM.SCR, and the + 1 takes its newline too, so no blank
    // line is left. The lines that remain are intact, but they hold fewer bytes than the file had.
    if (std::string(c.what) == "a carried file cut short") {
      const size_t carry = text.find("#: carry EMPTY.SCR");
      const size_t last_data = text.rfind("#: data ", carry);
      text.erase(last_data, text.find('\n', last_data) + 1 - last_data);
    }
    Script script;
    std::string error;
    EXPECT_FALSE(parse_script(text, script, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    // A refused recording must not leave a partly read heading in the script.
    EXPECT_EQ(script.recording(), nullptr) << c.what;
  }
}

TEST(RecordingHeading, ARecordingIsBoundedInItsFilesAndRaces) {
  std::string text = recording_opening_lines("talmorix 1.0.0", DosDate{2026, 12, 24}, 512, 56.42,
                                             {});
  // The `<=` writes one file more than the limit. Each name has its own number, so the refusal
  // can't come from the rule against naming a file twice.
  for (size_t i = 0; i <= MOST_RECORDED_FILES; ++i) {
    text += recorded_file_lines(game_file("F" + std::to_string(i) + ".MAP", ""));
  }
  Script script;
  std::string error;
  EXPECT_FALSE(parse_script(text, script, error));
  EXPECT_NE(error.find("too many recorded files"), std::string::npos) << error;
}

TEST(RecordingHeading, TimesReadAsTheRankingShowsThem) {
  EXPECT_EQ(ranking_time_text(1708), "0\u203217\u203308");
  // 18476 hundredths are 184 seconds and 76, that is 3 minutes, 4 seconds and 76; the seconds are
  // padded to two digits.
  EXPECT_EQ(ranking_time_text(18476), "3\u203204\u203376");
}

}  // namespace
