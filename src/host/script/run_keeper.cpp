// The kept runs: written whole beside nothing they could replace, and removed once the
// course's score file no longer holds their row.
#include "host/script/run_keeper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "host/options/escaped_text.h"
#include "host/picture/glyph_text.h"
#include "platform/unwind.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t SCORE_NAME_LENGTH = 10;
constexpr size_t SCORE_ROWS = 10;
// A kept run's heading and its last lines lie within this much of its start and its end.
constexpr size_t HEAD_BYTES = 4096;
constexpr size_t TAIL_BYTES = 65536;
constexpr int MOST_SAME_NAMES = 1000;
constexpr const char* TEMPORARY_PREFIX = ".talmorix-run-";
constexpr const char* RecordingMark = "\n#: recording ";
constexpr const char* RaceMark = "\n#: race finished ";

// A part of a file name: letters, digits, '-' and '_' as they are, a blank '_', any other
// byte %HH; `fallback` for an empty part.
std::string name_part(const std::string& text, const char* fallback) {
  if (text.empty()) return fallback;
  const char* digits = "0123456789ABCDEF";
  std::string part;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_') {
      part += c;
    } else if (c == ' ') {
      part += '_';
    } else {
      part += '%';
      part += digits[byte >> 4];
      part += digits[byte & 15];
    }
  }
  return part;
}

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Bytes of a score file as the ranking shows them: each byte is the code of its glyph, which
// reads as the font's table says (0x60 is a heart), as the race watch reads the screen.
std::string as_shown(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    const std::optional<std::string>& shown = font_glyph_texts()[static_cast<unsigned char>(c)];
    text += shown ? *shown : ".";
  }
  return trimmed(text);
}

// The score file of a course map: the part of its name before the first dot, and .SCR.
std::string score_file_of(const std::string& course) {
  return course.substr(0, course.find('.')) + ".SCR";
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The bytes of `path` from `offset` (from the end when negative), at most `count`.
std::optional<std::string> read_part(const std::string& path, int64_t offset, size_t count) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const int64_t size = in.tellg();
  if (size < 0) return std::nullopt;
  int64_t from = offset >= 0 ? std::min(offset, size) : std::max<int64_t>(0, size + offset);
  in.seekg(from);
  std::string bytes(static_cast<size_t>(std::min<int64_t>(size - from,
                                                          static_cast<int64_t>(count))),
                    '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) return std::nullopt;
  return bytes;
}

// Writes all of `text` to the descriptor and makes it lasting; the errno of the failure, or 0.
int write_whole(int descriptor, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t wrote = ::write(descriptor, text.data() + done, text.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(wrote);
  }
  if (::fsync(descriptor) != 0 && errno != EINVAL && errno != ENOSYS) return errno;
  return 0;
}

// Puts the complete `temporary` at `target` when nothing is there: a link where the file
// system makes them (which fails rather than replace anything), else a rename after a look.
// 0, EEXIST when a file is there, or the errno of the failure.
int place_new(const std::string& temporary, const std::string& target) {
  if (::link(temporary.c_str(), target.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP && errno != EMLINK) return errno;
  struct stat there {};
  if (::lstat(target.c_str(), &there) == 0) return EEXIST;
  return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string kept_run_name(const RaceClaim& claim, const std::tm& kept_at) {
  char when[40];
  std::snprintf(when, sizeof when, "-%02d-%04d-%02d-%02dT%02d%02d-", claim.rank,
                kept_at.tm_year + 1900, kept_at.tm_mon + 1, kept_at.tm_mday, kept_at.tm_hour,
                kept_at.tm_min);
  return name_part(claim.course.substr(0, claim.course.find('.')), "COURSE") + when +
         name_part(claim.name, "NAMELESS") + KEPT_RUN_EXTENSION;
}

std::vector<ScoreRow> score_file_rows(const std::string& bytes) {
  std::vector<ScoreRow> rows;
  for (size_t at = 0; at < bytes.size() && rows.size() < SCORE_ROWS;) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < SCORE_NAME_LENGTH + 2) continue;
    ScoreRow row;
    row.name = as_shown(line.substr(0, SCORE_NAME_LENGTH));
    size_t p = SCORE_NAME_LENGTH;
    while (p < line.size() && line[p] == ' ') ++p;
    uint32_t key = 0;
    size_t digits = 0;
    for (; p < line.size() && line[p] >= '0' && line[p] <= '9' && digits < 6; ++p, ++digits)
      key = key * 10 + static_cast<uint32_t>(line[p] - '0');
    if (digits == 0 || digits > 5 || key > 65535) continue;
    while (p < line.size() && line[p] == ' ') ++p;
    row.hundredths = key;
    row.date = as_shown(line.substr(p));
    rows.push_back(row);
  }
  return rows;
}

std::optional<RaceClaim> kept_run_claim(const std::string& path) {
  const std::optional<std::string> head = read_part(path, 0, HEAD_BYTES);
  const std::optional<std::string> tail = read_part(path, -static_cast<int64_t>(TAIL_BYTES),
                                                    TAIL_BYTES);
  if (!head || !tail || ("\n" + *head).find(RecordingMark) == std::string::npos) return {};
  const size_t race = ("\n" + *tail).rfind(RaceMark);
  if (race == std::string::npos) return {};
  const std::string rest = tail->substr(race);
  const std::string line = rest.substr(0, rest.find('\n'));
  RecordingReader reader;
  std::string problem;
  reader.take("#: recording 1 =kept", problem);
  if (!reader.take(line, problem) || !problem.empty() || reader.heading().claims.size() != 1)
    return {};
  const RaceClaim claim = reader.heading().claims.back();
  if (!claim.finished || claim.rank < 1 || claim.rank > 10) return {};
  // A recording ended at its last race, as the keeper ends one: after that race nothing of
  // the recording's own but the end of a run switched off there.
  for (size_t at = rest.find('\n'); at != std::string::npos && at + 1 < rest.size();
       at = rest.find('\n', at + 1)) {
    if (rest.compare(at + 1, 2, "#:") != 0) continue;
    const std::string end = "#: end " + std::to_string(MACHINE_OFF) + " ";
    if (rest.compare(at + 1, end.size(), end) != 0) return {};
    return claim;
  }
  return {};
}

RunKeeper::RunKeeper(std::string directory, std::vector<std::string> score_directories,
                     std::function<std::time_t()> now)
    : directory_(std::move(directory)),
      score_directories_(std::move(score_directories)),
      now_(std::move(now)) {}

std::vector<RunKeeper::Kept> RunKeeper::kept_runs() const {
  std::vector<Kept> runs;
  std::error_code error;
  for (fs::directory_iterator entry(directory_, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const size_t extension = std::strlen(KEPT_RUN_EXTENSION);
    if (name.empty() || name[0] == '.' || name.size() <= extension ||
        name.compare(name.size() - extension, extension, KEPT_RUN_EXTENSION) != 0) {
      continue;
    }
    std::error_code kind;
    if (entry->symlink_status(kind).type() != fs::file_type::regular) continue;
    if (std::optional<RaceClaim> claim = kept_run_claim(entry->path().string())) {
      runs.push_back({name, *claim});
    }
  }
  return runs;
}

std::optional<std::vector<ScoreRow>> RunKeeper::score_rows(const std::string& course) const {
  const std::string wanted = score_file_of(course);
  for (const std::string& directory : score_directories_) {
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
      if (upper(entry->path().filename().string()) != wanted) continue;
      std::ifstream in(entry->path(), std::ios::binary);
      if (!in) return std::nullopt;
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (in.bad()) return std::nullopt;
      return score_file_rows(bytes);
    }
  }
  return std::vector<ScoreRow>{};
}

void RunKeeper::prune(const std::string& course) {
  std::vector<Kept> runs = kept_runs();
  // The runs of each course and row, oldest first: of two alike the later one has the lower
  // place (an equal time goes after those there) and goes first.
  std::map<std::tuple<std::string, uint32_t, std::string, std::string>, std::vector<Kept>> alike;
  for (Kept& run : runs) {
    if (!course.empty() && run.claim.course != course) continue;
    alike[{run.claim.course, run.claim.hundredths, run.claim.name, run.claim.date}].push_back(run);
  }
  std::map<std::string, std::optional<std::vector<ScoreRow>>> rows_of;
  for (auto& [key, group] : alike) {
    const std::string& of = std::get<0>(key);
    if (rows_of.count(of) == 0) rows_of[of] = score_rows(of);
    const std::optional<std::vector<ScoreRow>>& rows = rows_of[of];
    if (!rows) continue;  // unreadable: what it holds is not known
    size_t held = 0;
    for (const ScoreRow& row : *rows) {
      held += row.hundredths == std::get<1>(key) && row.name == trimmed(std::get<2>(key)) &&
              row.date == trimmed(std::get<3>(key));
    }
    if (group.size() <= held) continue;
    auto written = [this](const Kept& run) {
      std::error_code error;
      return fs::last_write_time(fs::path(directory_) / run.file, error);
    };
    std::stable_sort(group.begin(), group.end(), [&](const Kept& a, const Kept& b) {
      const auto at = written(a), bt = written(b);
      return at != bt ? at < bt : a.file < b.file;
    });
    for (size_t i = held; i < group.size(); ++i) {
      const std::string path = (fs::path(directory_) / group[i].file).string();
      if (::unlink(path.c_str()) != 0) {
        std::fprintf(stderr, "talmorix: cannot remove the run %s that left the top 10: %s\n",
                     escaped(path).c_str(), std::strerror(errno));
        continue;
      }
      if (observer_) observer_(group[i].file, false);
    }
  }
}

bool RunKeeper::keep(const RaceClaim& claim, const std::string& text, std::string& problem) {
  std::error_code error;
  fs::create_directories(directory_, error);
  if (error) {
    problem = error.message();
    return false;
  }
  const std::string temporary_pattern =
      (fs::path(directory_) / (std::string(TEMPORARY_PREFIX) + "XXXXXX")).string();
  std::vector<char> temporary(temporary_pattern.begin(), temporary_pattern.end());
  temporary.push_back('\0');
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    problem = std::strerror(errno);
    return false;
  }
  ::fchmod(descriptor, 0644);
  int failure = write_whole(descriptor, text);
  if (::close(descriptor) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(temporary.data());
    problem = std::strerror(failure);
    return false;
  }
  std::time_t now = now_();
  std::tm local{};
  localtime_r(&now, &local);
  std::string name = kept_run_name(claim, local);
  const std::string stem = name.substr(0, name.size() - std::strlen(KEPT_RUN_EXTENSION));
  for (int n = 2; n <= MOST_SAME_NAMES; ++n) {
    failure = place_new(temporary.data(), (fs::path(directory_) / name).string());
    if (failure != EEXIST) break;
    name = stem + "-" + std::to_string(n) + KEPT_RUN_EXTENSION;
  }
  if (failure != 0) {
    ::unlink(temporary.data());
    problem = std::strerror(failure);
    return false;
  }
  if (observer_) observer_(name, true);
  return true;
}

void RunKeeper::race_ended(const RaceClaim& claim, const std::function<std::string()>& recording) {
  if (!claim.finished || claim.rank < 1 || claim.rank > 10) return;
  std::string problem;
  // The name as the ranking showed it: the font's own glyph texts, no byte of a stranger's.
  if (!keep(claim, recording(), problem)) {
    failed_ = true;
    std::fprintf(stderr, "talmorix: cannot keep the run of %s (%s, place %d) in %s: %s\n",
                 escaped(claim.course).c_str(), claim.name.c_str(), claim.rank,
                 escaped(directory_).c_str(), problem.c_str());
  }
  prune(claim.course);
}
