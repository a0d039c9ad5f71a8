// Recordings checked by the real binary: a run recorded with --record verifies with
// `talmorix --verify` in a fresh game directory, the score file and the course of the
// player's own that it read travelling inside it; a course map changed, a claim edited, a
// byte of the moves changed or a race aborted is named, and nothing crashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/game_run.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

struct Verified {
  int status = -1;
  std::string out;
};

class Verify : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fresh_directory("verify");
    fs::create_directories(root / "player");
    fs::create_directories(root / "fresh");
    copy_game_data(root / "player");
    copy_game_data(root / "fresh");
  }
  void TearDown() override { fs::remove_all(root); }

  // The script played in the player's game directory, recorded into `name`.
  std::string record(const std::string& name, const std::string& script) {
    write_file(root / (name + ".script"), script);
    const fs::path recording = root / name;
    const int status =
        run_program({talmorix(), "--headless", "--data", (root / "player").string(), "--script",
                     (root / (name + ".script")).string(), "--shots", (root / "shots").string(),
                     "--date", "2026-12-24", "--record", recording.string()},
                    {{"TALMORIX_SCORES", ""}}, (root / (name + ".out")).string(),
                    (root / (name + ".err")).string(), 120);
    EXPECT_NE(status, -1) << read_file(root / (name + ".err"));
    return recording.string();
  }

  Verified verify(const std::vector<std::string>& recordings, const fs::path& data) {
    std::vector<std::string> argv{talmorix(), "--verify", "--data", data.string()};
    argv.insert(argv.end(), recordings.begin(), recordings.end());
    Verified result;
    result.status = run_program(argv, {}, (root / "verify.out").string(),
                                (root / "verify.err").string(), 300);
    result.out = read_file(root / "verify.out");
    return result;
  }

  static std::string talmorix() { return (build_directory() / "talmorix").string(); }
  fs::path root;
};

std::string scenario(const std::string& name) {
  return read_file(fs::path(TALMORIX_SOURCE_DIR) / "tests" / "scenarios" / (name + ".script"));
}

// The slalom race of replay_race (0'50"08) with the player's own score file, which holds a
// faster time: the race earns 2nd place, on the player's machine as on the verifier's.
TEST_F(Verify, ARecordedRaceVerifiesInAFreshGameDirectoryWithTheScoresThePlayerHad) {
  write_file(root / "player" / "SLALOM.SCR", "FAST        4000 01/02/26\r\n");
  const std::string recording = record("race.recording", scenario("replay_race"));
  const Verified result = verify({recording}, root / "fresh");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find(
                "race 1: SLALOM.MAP RED FLAG SLALOM 0\u203250\u203308 2nd REC 12/24/26 verified\n"),
            std::string::npos)
      << result.out;
  EXPECT_FALSE(fs::exists(root / "fresh" / "SLALOM.SCR")) << "the verifier wrote a score file";
  EXPECT_EQ(read_file(root / "player" / "SLALOM.SCR").substr(0, 4), "FAST");
}

// The course index with a note more: the run read it as shipped, so the recording names it
// by its digest. (The tests' own maps differ from the shipped ones, and the recording carries
// them whole instead.)
std::string another_index(const fs::path& game) {
  return read_file(game / "TALMORIX.PRF") + "; a note of another index\r\n";
}

TEST_F(Verify, AnIndexThatDiffersIsNamedAndNothingIsReplayed) {
  const std::string recording = record("race.recording", scenario("replay_race"));
  write_file(root / "fresh" / "TALMORIX.PRF", another_index(root / "fresh"));
  const Verified result = verify({recording}, root / "fresh");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            recording + ": not verified: TALMORIX.PRF differs from the one the run read\n");
}

// Played as a script: a file that differs is named before anything plays (status 2); the
// same recording without its own lines, as an older program wrote it, plays as the script it
// is.
TEST_F(Verify, AsAScriptARecordingStopsAtAFileThatDiffersAndAnOldOnePlaysOn) {
  const std::string recording = record("race.recording", scenario("replay_race"));
  fs::create_directories(root / "changed");
  copy_game_data(root / "changed");
  write_file(root / "changed" / "TALMORIX.PRF", another_index(root / "changed"));
  auto play = [&](const std::string& script, const fs::path& data) {
    return run_program({talmorix(), "--headless", "--data", data.string(), "--script", script,
                        "--shots", (root / "replay-shots").string()},
                       {{"TALMORIX_SCORES", ""}}, (root / "play.out").string(),
                       (root / "play.err").string(), 120);
  };
  EXPECT_EQ(play(recording, root / "changed"), 2);
  EXPECT_EQ(read_file(root / "play.err"),
            "talmorix: " + recording + ": TALMORIX.PRF differs from the one the run read\n");
  EXPECT_FALSE(fs::exists(root / "replay-shots"));

  std::string old_form;
  const std::string text = read_file(recording);
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    const std::string line = text.substr(at, text.find('\n', at) + 1 - at);
    if (line.rfind("#:", 0) != 0) old_form += line;
  }
  write_file(root / "old.script", old_form);
  EXPECT_EQ(play((root / "old.script").string(), root / "fresh"), 0)
      << read_file(root / "play.err");
  EXPECT_TRUE(fs::exists(root / "fresh" / "SLALOM.SCR")) << "an old recording plays on the drive";
}

TEST_F(Verify, AClaimOfABetterTimeOrAnotherNameIsNotVerified) {
  const std::string recording = record("race.recording", scenario("replay_race"));
  const std::string text = read_file(recording);
  const struct {
    const char* from;
    const char* to;
  } Edits[] = {{" 0:50.08 1 ", " 0:49.08 1 "},
               {" =REC ", " =RED "},
               {" 0:50.08 1 ", " 0:50.08 2 "}};
  std::vector<std::string> edited;
  for (const auto& edit : Edits) {
    std::string copy = text;
    const size_t at = copy.find(edit.from);
    ASSERT_NE(at, std::string::npos) << edit.from;
    copy.replace(at, std::string(edit.from).size(), edit.to);
    edited.push_back((root / ("edited-" + std::to_string(edited.size()))).string());
    write_file(edited.back(), copy);
  }
  const Verified result = verify(edited, root / "fresh");
  EXPECT_EQ(result.status, 1);
  for (const std::string& file : edited) {
    EXPECT_NE(result.out.find(file +
                              " race 1: SLALOM.MAP RED FLAG SLALOM 0\u203250\u203308 1st REC "
                              "12/24/26 not verified: the recording claims"),
              std::string::npos)
        << result.out;
  }
}

// Every tenth byte of the moves (the lines that are no comment), each in a recording of its
// own, turned into another digit or sign: whatever the replay does, each is judged, none is
// verified with a result it did not earn, and none crashes.
TEST_F(Verify, AByteOfTheMovesChangedIsJudgedAndNeverCrashes) {
  const std::string recording = record("race.recording", scenario("replay_race"));
  const std::string text = read_file(recording);
  std::vector<std::string> changed;
  for (size_t at = 0, line = 0; at < text.size(); at = text.find('\n', at) + 1, ++line) {
    if (text[at] == '#') continue;
    const size_t end = text.find('\n', at);
    for (size_t i = at; i < end; i += 10) {
      std::string copy = text;
      copy[i] = copy[i] == '9'                    ? '-'
                : copy[i] >= '0' && copy[i] < '9' ? static_cast<char>(copy[i] + 1)
                                                  : '7';
      changed.push_back((root / ("changed-" + std::to_string(changed.size()))).string());
      write_file(changed.back(), copy);
    }
  }
  ASSERT_GT(changed.size(), 50u);
  const Verified result = verify(changed, root / "fresh");
  EXPECT_TRUE(result.status == 0 || result.status == 1) << result.status;
  EXPECT_EQ(result.out.find("crashed"), std::string::npos) << result.out;
  size_t judged = 0, not_verified = 0;
  for (size_t at = 0; at < result.out.size(); at = result.out.find('\n', at) + 1) {
    const std::string line = result.out.substr(at, result.out.find('\n', at) - at);
    ++judged;
    if (line.find("not verified") != std::string::npos) {
      ++not_verified;
    } else {
      EXPECT_NE(line.find(" 0\u203250\u203308 1st REC 12/24/26 verified"), std::string::npos)
          << line;
    }
  }
  EXPECT_GE(judged, changed.size());
  EXPECT_GT(not_verified, 0u);
  std::printf("%zu recordings with a byte changed: %zu not verified\n", changed.size(),
              not_verified);
}

// A course of the player's own, not shipped with the game, travels in the recording.
TEST_F(Verify, ACourseOfThePlayersOwnTravelsInsideTheRecording) {
  write_file(root / "player" / "TALMORIX.PRF", "OWN.MAP\r\n");
  std::string map = "MY OWN RUN\r\n";
  for (int row = 0; row < 60; ++row) map += std::string(40, ' ') + "\r\n";
  write_file(root / "player" / "OWN.MAP", map);
  const std::string recording = record(
      "own.recording",
      "wait 60\nclick left\nwait 120\nclick left\nwait 1200\nmove 185 35\nwait 5\n"
      "click left\nwait 20\nclick left\nwait 120\nmove 0 60\nwait 4\nclick left\nwait 100\n");
  EXPECT_NE(read_file(recording).find("#: carry OWN.MAP "), std::string::npos);
  EXPECT_NE(read_file(recording).find("#: carry TALMORIX.PRF "), std::string::npos);
  const Verified result = verify({recording}, root / "fresh");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("race 1: OWN.MAP MY OWN RUN "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" verified\n"), std::string::npos) << result.out;
}

TEST_F(Verify, AnAbortedRaceAndARecordingCutShortAreNotVerified) {
  const std::string aborted = record("aborted.recording", scenario("race_abort"));
  std::string text = read_file(record("cut.recording", scenario("replay_race")));
  text.erase(text.find("#: end"));
  const std::string cut = (root / "cut-short").string();
  write_file(cut, text);
  const Verified result = verify({aborted, cut}, root / "fresh");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find(aborted +
                            " race 1: BUNNY.MAP aborted not verified: the race was aborted"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(cut + ": not verified: the recording is cut off"), std::string::npos)
      << result.out;
}

}  // namespace
