// Scores under hostile conditions, each in a whole run of the binary: a ranking that cannot be
// saved (a full disk, no inode left, a dangling link in place of the file, no place the player
// may write), a score file that cannot be read (an I/O error), and four copies of the game
// saving on one directory at once. The player is told on standard error (and the screen) of
// every score not saved; an old file is never lost; no copy loses another's row.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <fcntl.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "scenarios/game_run.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr int DRIVE_FAILED = 5;  // the exit status of a run that met a file it could not reach

// START, the first course (BUNNY HILL), the race to its goal, the name ended at once (after
// the cells given), the prompt, EXIT.
std::string race_script(const std::string& cells = "") {
  return "wait 60\nclick left\nwait 150\nclick left\nwait 2600\n" + cells +
         "move 185 35\nwait 5\nclick left\nwait 20\nclick left\nwait 150\n"
         "move 0 60\nwait 4\nclick left\nwait 100\n";
}

const std::string OLD_SCORES = [] {
  std::string text = "OLD TIME01 30000 11/30/26\r\n";
  for (int row = 1; row < 10; ++row) text += "---------- 39000 00/00/00\r\n";
  return text;
}();

const std::string NOT_SAVED = "BUNNY.SCR にスコアを保存できません";
const std::string TEMPORARY = ".talmorix-";
const std::string KEPT = "BUNNY.SCR が読めないので、そのままにしました";

std::string shell_quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool have(const char* program) { return !find_program(program).empty(); }

// One run: `setup` (shell commands, $GAME the game directory, $OUT for results) prepares the
// game directory, then the binary plays the script on it and `after` copies out what the
// checks need. `wrapper` runs it all (a private mount namespace, another user).
struct ShellRun {
  int status = -1;
  std::string err;
  std::string scores;  // BUNNY.SCR after the run, as $OUT/BUNNY.SCR holds it
  std::string names;   // what the game directory holds after the run
};

ShellRun run_in_shell(const fs::path& dir, const std::vector<std::string>& wrapper,
                      const std::string& setup, const std::string& environment = "") {
  write_file(dir / "race.script", race_script());
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "data");
  copy_game_data(dir / "data");
  fs::copy_file(build_directory() / "talmorix", dir / "talmorix");
  fs::permissions(dir, fs::perms::all);
  fs::permissions(dir / "out", fs::perms::all);
  std::string script =
      "set -e\nGAME=" + shell_quote((dir / "game").string()) +
      "\nOUT=" + shell_quote((dir / "out").string()) + "\nmkdir -p \"$GAME\"\n" + setup +
      // The output through pipes, which a limit on the size of the binary's files spares.
      "\nmkfifo \"$OUT/out.pipe\" \"$OUT/err.pipe\"\n"
      "cat \"$OUT/out.pipe\" >\"$OUT/stdout.txt\" & cat \"$OUT/err.pipe\" >\"$OUT/stderr.txt\" &\n"
      "set +e\n" +
      environment + " " + shell_quote((dir / "talmorix").string()) +
      " --headless --data \"$GAME\" --script " + shell_quote((dir / "race.script").string()) +
      " --date 2026-12-24 >\"$OUT/out.pipe\" 2>\"$OUT/err.pipe\"\n"
      "echo $? >\"$OUT/status\"\nwait\n"
      "cat \"$GAME/BUNNY.SCR\" >\"$OUT/BUNNY.SCR\" 2>/dev/null || true\n"
      "ls -a \"$GAME\" >\"$OUT/names\"\n";
  write_file(dir / "run.sh", script);
  std::vector<std::string> argv = wrapper;
  argv.insert(argv.end(), {"bash", (dir / "run.sh").string()});
  ShellRun run;
  int shell = run_program(argv, {{"TALMORIX_SCORES", ""}}, "", (dir / "shell.txt").string(), 120);
  EXPECT_EQ(shell, 0) << read_file(dir / "shell.txt");
  std::string status = read_file(dir / "out" / "status");
  run.status = status.empty() ? -1 : std::stoi(status);
  run.err = read_file(dir / "out" / "stderr.txt");
  run.scores = read_file(dir / "out" / "BUNNY.SCR");
  run.names = read_file(dir / "out" / "names");
  return run;
}

// The data files into the game directory, and the old score file.
const std::string COPY_GAME = "cp \"$GAME/../data\"/* \"$GAME\"/\n";
std::string put_old_scores() {
  return "printf %s " + shell_quote(OLD_SCORES) + " >\"$GAME/BUNNY.SCR\"\n";
}

struct SaveCase {
  const char* name;
  std::vector<std::string> wrapper;
  std::string setup;
  std::string environment;
  const char* needs;  // a program the case cannot do without
  bool needs_root;
  const char* reason;  // why the drive says BUNNY.SCR could not be written
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

// A tmpfs of its own in a private mount namespace, which goes with the run.
const std::vector<std::string> OWN_MOUNTS = {"unshare", "--map-root-user", "--mount"};

const SaveCase SaveCases[] = {
    {"disk_full", OWN_MOUNTS,
     "mount -t tmpfs -o size=2m tmpfs \"$GAME\"\n" + COPY_GAME + put_old_scores() +
         "dd if=/dev/zero of=\"$GAME/FILLER\" bs=4k 2>/dev/null || true\n",
     "", "unshare", false, "No space left on device"},
    {"no_inode_left", OWN_MOUNTS,
     "mount -t tmpfs -o size=2m,nr_inodes=32 tmpfs \"$GAME\"\n" + COPY_GAME + put_old_scores() +
         "i=0; while touch \"$GAME/FILLER$i\" 2>/dev/null; do i=$((i+1)); done\n",
     "", "unshare", false, "No space left on device"},
    {"dangling_link",
     {},
     COPY_GAME + "ln -s \"$GAME/NOWHERE/BUNNY.SCR\" \"$GAME/BUNNY.SCR\"\n",
     "",
     "bash",
     false,
     "a symbolic link"},
    {"link_to_a_file_outside",
     {},
     COPY_GAME + "printf %s " + shell_quote(OLD_SCORES) +
         " >\"$OUT/../OUTSIDE.SCR\"\nln -s \"$OUT/../OUTSIDE.SCR\" \"$GAME/BUNNY.SCR\"\n",
     "",
     "bash",
     false,
     "a symbolic link"},
    // A file-size limit of nothing: the new file cannot grow, as on a full disk.
    {"file_size_limit",
     {},
     COPY_GAME + put_old_scores(),
     "prlimit --fsize=0 --",
     "prlimit",
     false,
     "File too large"},
    // No place the player may write: the game directory is read-only to them and neither
    // XDG_DATA_HOME nor HOME is set.
    {"nowhere_to_write",
     {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
     "",
     "env -u HOME -u XDG_DATA_HOME",
     "setpriv",
     true,
     "Permission denied"},
};

class ScoreSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(ScoreSave, AScoreThatCannotBeSavedIsSaidAndTheOldFileStays) {
  const SaveCase& c = GetParam();
  if (!have(c.needs)) GTEST_SKIP() << c.needs << " is not installed";
  if (c.needs_root && getuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  fs::path dir = fresh_directory(std::string("save-") + c.name);
  std::string setup = c.setup;
  if (std::string(c.name) == "nowhere_to_write") {
    // Made by the test's user before the run: the other user can read it but not write it.
    fs::create_directories(dir / "game");
    copy_game_data(dir / "game");
    write_file(dir / "game" / "BUNNY.SCR", OLD_SCORES);
  }
  if (c.wrapper == OWN_MOUNTS) {
    // A namespace of its own may be refused (a container without user namespaces).
    if (run_program({"unshare", "--map-root-user", "--mount", "true"}, {}, "/dev/null", "/dev/null",
                    10) != 0) {
      GTEST_SKIP() << "no private mount namespace here";
    }
  }
  ShellRun run = run_in_shell(dir, c.wrapper, setup, c.environment);
  EXPECT_EQ(run.status, DRIVE_FAILED) << run.err;
  EXPECT_NE(run.err.find(NOT_SAVED), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("talmorix: cannot write " + (dir / "game" / "BUNNY.SCR").string() + ": " +
                         c.reason),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.names.find(TEMPORARY), std::string::npos) << run.names;
  if (std::string(c.name) == "dangling_link") {
    EXPECT_TRUE(fs::is_symlink(dir / "game" / "BUNNY.SCR"));
    EXPECT_FALSE(fs::exists(dir / "game" / "NOWHERE"));
  } else if (std::string(c.name) == "link_to_a_file_outside") {
    EXPECT_TRUE(fs::is_symlink(dir / "game" / "BUNNY.SCR"));
    EXPECT_EQ(read_file(dir / "OUTSIDE.SCR"), OLD_SCORES);
  } else {
    EXPECT_EQ(run.scores, OLD_SCORES);
  }
  if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Hostile, ScoreSave, ::testing::ValuesIn(SaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An I/O error: BUNNY.SCR's one block lies past the end of the disk it is on (an ext2 image on
// a loop device cut short under it), so its reads fail while the rest of the disk works.
TEST(ScoreSaveIoError, AFileThatCannotBeReadIsKeptAndTheNewRankingGoesNowhere) {
  if (getuid() != 0) GTEST_SKIP() << "needs root for a loop device";
  for (const char* program : {"mkfs.ext2", "debugfs", "losetup", "unshare", "findmnt"}) {
    if (!have(program)) GTEST_SKIP() << program << " is not installed";
  }
  fs::path dir = fresh_directory("save-io-error");
  // 4 MB of 1 KB blocks; the file's block is moved to the last one, which the cut removes.
  const std::string setup =
      "IMG=\"$GAME/../disk.img\"\n"
      "dd if=/dev/zero of=\"$IMG\" bs=1k count=4096 2>/dev/null\n"
      "mkfs.ext2 -q -F -b 1024 \"$IMG\"\n"
      "mount -o loop \"$IMG\" \"$GAME\"\n" +
      COPY_GAME + put_old_scores() +
      "umount \"$GAME\"\n"
      "first=$(debugfs -R 'bmap BUNNY.SCR 0' \"$IMG\" 2>/dev/null)\n"
      "dd if=\"$IMG\" of=\"$IMG\" bs=1k skip=$first seek=4095 count=1 conv=notrunc 2>/dev/null\n"
      "debugfs -w -R 'sif BUNNY.SCR block[0] 4095' \"$IMG\" >/dev/null 2>&1\n"
      "debugfs -w -R 'setb 4095' \"$IMG\" >/dev/null 2>&1\n"
      "debugfs -w -R \"freeb $first\" \"$IMG\" >/dev/null 2>&1\n"
      "mount -o loop \"$IMG\" \"$GAME\"\n"
      "cp \"$GAME/BUNNY.SCR\" \"$OUT/before.SCR\"\n"  // read once whole, then forgotten
      "umount \"$GAME\"\nmount -o loop \"$IMG\" \"$GAME\"\n"
      "DEV=$(findmnt -n -o SOURCE \"$GAME\")\n"
      "dd if=\"$IMG\" of=\"$OUT/block\" bs=1k skip=4095 count=1 2>/dev/null\n"
      "truncate -s $((4095 * 1024)) \"$IMG\"\nlosetup -c \"$DEV\"\n"
      "if cat \"$GAME/BUNNY.SCR\" >/dev/null 2>&1; then echo 'no I/O error made' >&2; exit 1; fi\n"
      // The cut block given back as it was, so that the file reads again: the same bytes
      // unless the run replaced the file.
      "trap 'dd if=\"$OUT/block\" of=\"$IMG\" bs=1k seek=4095 conv=notrunc 2>/dev/null; "
      "losetup -c \"$DEV\"; "
      "cp \"$GAME/BUNNY.SCR\" \"$OUT/after.SCR\"; ls -a \"$GAME\" >\"$OUT/names\"; umount "
      "\"$GAME\"' EXIT\n";
  ShellRun run = run_in_shell(dir, {"unshare", "--mount"}, setup);
  EXPECT_EQ(read_file(dir / "out" / "before.SCR"), OLD_SCORES);
  EXPECT_EQ(run.status, DRIVE_FAILED) << run.err;
  EXPECT_NE(run.err.find("talmorix: cannot read " + (dir / "game" / "BUNNY.SCR").string() +
                         ": Input/output error"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(NOT_SAVED), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(KEPT), std::string::npos) << run.err;
  EXPECT_EQ(read_file(dir / "out" / "after.SCR"), OLD_SCORES);
  EXPECT_EQ(read_file(dir / "out" / "names").find(".talmorix-"), std::string::npos);
  if (!HasFailure()) fs::remove_all(dir);
}

// Four copies of the game on one directory, each finishing a race on the same course and
// saving a row of its own (a name of one letter), all at once or 100 ms apart.
class FourCopies : public ::testing::TestWithParam<int> {};

TEST_P(FourCopies, KeepEveryRow) {
  const int apart_ms = GetParam();
  fs::path dir = fresh_directory("four-" + std::to_string(apart_ms));
  fs::path game = dir / "game";
  fs::create_directories(game);
  copy_game_data(game);
  write_file(game / "BUNNY.SCR", OLD_SCORES);
  ChildProcess copies[4];
  for (int i = 0; i < 4; ++i) {
    // The letters A..D are the cells 14..17 of the grid's second row.
    const int x = 10 * (14 + i) + 5, y = 15;
    fs::path script = dir / ("copy" + std::to_string(i) + ".script");
    write_file(script, race_script("move " + std::to_string(x) + " " + std::to_string(y) +
                                   "\nwait 5\nclick left\nwait 10\nmove " + std::to_string(-x) +
                                   " " + std::to_string(-y) + "\nwait 5\n"));
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(apart_ms));
    ASSERT_TRUE(copies[i].start({(build_directory() / "talmorix").string(), "--headless", "--data",
                                 game.string(), "--script", script.string(), "--date",
                                 "2026-12-24"},
                                {{"TALMORIX_SCORES", ""}}, "/dev/null",
                                (dir / ("err" + std::to_string(i))).string()));
  }
  for (ChildProcess& copy : copies) {
    int status = -1;
    ASSERT_TRUE(copy.wait(120, status));
    EXPECT_EQ(status, 0);
  }
  std::string scores = read_file(game / "BUNNY.SCR");
  EXPECT_EQ(score_file_fault(scores), "") << scores;
  for (char letter : {'A', 'B', 'C', 'D'}) {
    EXPECT_NE(scores.find(std::string(1, letter) + std::string(11, ' ') + "1708 12/24/26\r\n"),
              std::string::npos)
        << letter << " lost:\n"
        << scores;
  }
  EXPECT_NE(scores.find("OLD TIME01 30000 11/30/26\r\n"), std::string::npos) << scores;
  EXPECT_TRUE(unfinished_files(game).empty());
  if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(OneDirectory, FourCopies, ::testing::Values(0, 100),
                         [](const auto& info) { return std::to_string(info.param) + "_ms_apart"; });

}  // namespace
