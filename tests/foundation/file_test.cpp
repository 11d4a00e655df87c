#include "foundation/io/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "foundation/io/file_turn.h"
#include "foundation/io/file_types.h"
#include "foundation/io/text_record.h"
#include "support/display_level.h"
#include "support/gzip.h"
#include "support/output.h"

namespace nimbar::test {

namespace {

namespace fs = std::filesystem;

std::string rest_of(FILE* fp) {
  std::string text;
  for (int c = std::getc(fp); c != EOF; c = std::getc(fp)) text += static_cast<char>(c);
  return text;
}

std::string content_of(const std::string& filename) {
  Tfile file(filename, "r");
  std::string text = rest_of(file.get());
  file.close();
  return text;
}

// More than a pipe holds, so that gzip is still at work when a reader stops early.
std::string long_text() {
  std::string text;
  for (unsigned i = 0; i < 50000; i++) text += std::to_string(i) + "\n";
  return text;
}

std::ptrdiff_t entries_in(const fs::path& folder) { return std::distance(fs::directory_iterator(folder), {}); }

void replace(const std::string& filename, const std::string& content) {
  Treplacing_file file(filename);
  file_write_bytes(file.get(), content);
  file.commit();
}

void append(const std::string& filename, const std::string& content, bool committed) {
  Tappending_file file(filename);
  file_write_bytes(file.get(), content);
  if (committed) file.commit();
}

class Tignored_signal {
 public:
  explicit Tignored_signal(int signal) : number(signal), handler(std::signal(signal, SIG_IGN)) {}
  ~Tignored_signal() { std::signal(number, handler); }

 private:
  int number;
  sighandler_t handler;
};

// No test may leave a descriptor or a child process behind.
class Files : public testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(entries_in("/proc/self/fd"), descriptors);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  }

  const Tscratch_folder folder;
  const std::ptrdiff_t descriptors = entries_in("/proc/self/fd");
};

using CompressedFiles = Files;
using ReplacedFiles = Files;
using AppendedFiles = Files;

}  // namespace

TEST(FileTypes, FollowTheLastExtensionBeforeAnyGz) {
  const std::map<std::string, unsigned> types = {
      {"a.nla", NLA}, {".csv", CSV},  {"a.wsv", WSV},   {"y.lsv.gz.gz", LSV}, {"a.csv.uci", UCI}, {"a.log.gz", LOG},
      {"a.aux", AUX}, {"a.sol", SOL}, {"x.fsol", FSOL}, {"data.CSV", 0},      {"x.gz", 0},        {"a.tar.gz", 0},
      {"csv", 0},     {"", 0},        {"a.csv/b", 0}};
  for (const auto& [name, type] : types) EXPECT_EQ(get_filetype(name), type) << name;
}

TEST(FileTypes, EachRoleAdmitsItsOwn) {
  const auto admitted_by = [](void (*check)(const std::string&)) {
    std::string admitted;
    for (const std::string name : {".txt", ".nla", ".csv", ".wsv", ".lsv", ".uci", ".log", ".aux", ".sol", ".fsol"})
      if (error_of([&] { check(name); }) == no_error) admitted += name;
    return admitted;
  };
  EXPECT_EQ(admitted_by(check_data_filename), ".nla.csv.wsv.lsv.uci");
  EXPECT_EQ(admitted_by(check_labeled_data_filename), ".csv.wsv.lsv.uci");
  EXPECT_EQ(admitted_by(check_unlabeled_data_filename), ".nla");
  EXPECT_EQ(admitted_by(check_log_filename), ".log");
  EXPECT_EQ(admitted_by(check_aux_filename), ".aux");
  EXPECT_EQ(admitted_by(check_solution_filename), ".sol.fsol");
  EXPECT_EQ(report_of([] { check_solution_filename("a.nla"); }),
            "\n\nIO ERROR:\nSolution file 'a.nla' does not have one of the allowed types: '.sol' or '.fsol'.");
}

TEST(FileTypes, ALogNamesItsAuxiliaryFile) {
  EXPECT_EQ(convert_log_to_aux_filename("a.log/run.log"), "a.log/run.aux");
  EXPECT_EQ(convert_log_to_aux_filename("run.log.gz"), "run.aux.gz");
  EXPECT_TRUE(contains(error_of([] { convert_log_to_aux_filename("run.csv"); }), "Log file 'run.csv'"));
}

TEST_F(Files, AreKnownByNameWhileOpen) {
  const std::string name = folder.write("a.log", "old ");
  FILE* fp = nullptr;
  {
    const Tfile file(name, "a");
    fp = file.get();
    file_write(fp, 1);
    EXPECT_EQ(get_filename_of_fp(fp), name);
    EXPECT_EQ(error_of([&] { exit_on_file_error(3, fp); }), no_error);
  }
  EXPECT_EQ(error_of([&] { exit_on_file_error(FILE_CORRUPTED, fp); }), "File '' is corrupted.");
  EXPECT_EQ(content_of(name), "old 1 ");
  EXPECT_EQ(open_file("", "w"), nullptr);
}

// A reader's refusal names the reader and how far it had read, but only where details of files are shown.
TEST_F(Files, RefusalSaysWhereAtTheLevelOfFileDetails) {
  const std::string name = folder.write("a.log", "12 3x");
  const auto refusal_at = [&](unsigned level) {
    const Tdisplay_level display(level);
    Tfile file(name, "r");
    unsigned first = 0, second = 0;
    file_read(file.get(), first);
    return report_of([&] { file_read(file.get(), second); });
  };
  const std::string corrupted = "\n\nIO ERROR:\nFile '" + name + "' is corrupted.";
  EXPECT_EQ(refusal_at(2), corrupted);
  const std::string detailed = refusal_at(3);
  EXPECT_TRUE(detailed.starts_with("\nThe reader ")) << detailed;
  EXPECT_TRUE(detailed.ends_with(" of its source, refused the file after byte 5." + corrupted)) << detailed;
}

TEST_F(Files, MissingOnesAndFoldersCannotBeOpened) {
  const std::string removed = folder.write("a.csv", "");
  EXPECT_TRUE(file_exists(removed));
  fs::remove(removed);
  for (const std::string& name : {removed, folder.path("a.csv.gz"), folder.path()}) {
    EXPECT_FALSE(file_exists(name));
    EXPECT_EQ(error_of([&] { open_file(name, "r"); }), "File '" + name + "' cannot be opened.");
  }
}

TEST_F(Files, AFailedWriteIsReportedOnce) {
  const std::string report = "\n\nIO ERROR:\nFile '/dev/full' cannot be written.";
  Tfile buffered("/dev/full", "w");
  file_write(buffered.get(), 1);
  EXPECT_EQ(report_of([&] { buffered.close(); }), report);

  Tfile overflowing("/dev/full", "w");
  EXPECT_EQ(report_of([&] { Trecord_writer{overflowing.get()}(std::vector<double>(10000)); }), report);
  EXPECT_EQ(output_of([&] { overflowing.close(); }), "");

  EXPECT_EQ(report_of([] { replace("/dev/full", "text"); }), report);
}

// A child that a fork makes may end with exit(), which flushes the buffers of the streams that it has inherited and
// sets read streams back to where their reading stands. Nor may it keep the parent's descriptors open: here, while the
// child lives, the end of a pipe shows only if the child holds no copy of the pipe's writing end.
TEST_F(Files, AreLeftAloneByAForkedChildThatEndsWithExit) {
  const std::string text = long_text();
  Tfile reader(folder.write("read.csv", text), "r");
  const std::string first(1, static_cast<char>(std::getc(reader.get())));
  Tfile writer(folder.path("written.csv"), "w");
  file_write_bytes(writer.get(), "unwritten");
  std::array<int, 2> pipe_ends{}, ready{}, go{};
  ASSERT_EQ(pipe2(pipe_ends.data(), O_CLOEXEC | O_NONBLOCK), 0);
  Tdescriptor pipe_reader(pipe_ends[0]), pipe_writer(pipe_ends[1]);
  // The test's own, which the child keeps: it says when it runs, and waits until the parent has looked at the pipe.
  ASSERT_EQ(pipe2(ready.data(), O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(go.data(), O_CLOEXEC), 0);

  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  char byte = 0;
  if (child == 0) {
    alarm(10);
    close(go[1]);
    std::ignore = write(ready[1], &byte, 1);
    std::ignore = read(go[0], &byte, 1);
    std::exit(0);
  }
  close(go[0]);
  close(ready[1]);
  pipe_writer = {};
  const bool has_started = read(ready[0], &byte, 1) == 1;
  const ssize_t got = read(pipe_reader.get(), &byte, 1);
  close(go[1]);
  close(ready[0]);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(has_started);

  EXPECT_EQ(got, 0) << "the child holds the writing end of the pipe";
  writer.close();
  EXPECT_EQ(folder.read("written.csv"), "unwritten");
  const std::string read = first + rest_of(reader.get());
  EXPECT_TRUE(read == text) << read.size() << " bytes read of " << text.size();
  reader.close();
}

// The turns of runs are locks of open files, which a child that lives on would otherwise hold for as long as it lives.
TEST_F(Files, AChildThatLivesOnKeepsNoTurnOfItsParent) {
  const std::string name = folder.write("a.sol", "old");
  std::array<int, 2> ready{};
  ASSERT_EQ(pipe2(ready.data(), O_CLOEXEC), 0);
  pid_t child = 0;
  {
    const Tfile_turn turn(name);
    std::fflush(stdout);
    child = fork();
    if (child == 0) {
      alarm(10);
      std::ignore = write(ready[1], "x", 1);
      pause();
    }
  }
  close(ready[1]);
  char byte = 0;
  EXPECT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  const Tdescriptor other = Tdescriptor::open_at_once(name.c_str(), O_RDONLY);
  EXPECT_TRUE(take_turn_at_once(other));
  kill(child, SIGKILL);
  EXPECT_EQ(waitpid(child, nullptr, 0), child);
}

TEST_F(CompressedFiles, ReadBackUnderAnyName) {
  const fs::path home = fs::current_path();
  fs::current_path(folder.path());
  for (const std::string name : {"--help.gz", "a b;$(exit 1)'\".gz"}) {
    folder.write(name, compressed("one") + compressed("two"));
    EXPECT_EQ(content_of(name), "onetwo");
  }
  fs::current_path(home);
}

TEST_F(CompressedFiles, AreWrittenPlainAndReadBack) {
  replace(folder.path("a.csv.gz"), "1,2\n");
  EXPECT_EQ(folder.read("a.csv.gz"), "1,2\n");
  EXPECT_EQ(content_of(folder.path("a.csv.gz")), "1,2\n");
}

TEST_F(CompressedFiles, CanBeRewoundAndAbandonedMidway) {
  const std::string text = long_text();
  const std::string name = folder.write("a.gz", compressed(text));
  const Tignored_signal ignored(SIGPIPE);
  const Tfile abandoned(name, "r");
  const Tfile file(name, "r");
  for (unsigned i = 0; i < 20000; i++) std::getc(file.get());
  EXPECT_EQ(std::ftell(file.get()), 20000);
  for (unsigned pass = 0; pass < 2; pass++) {
    std::rewind(file.get());
    EXPECT_TRUE(rest_of(file.get()) == text);
  }
}

TEST_F(CompressedFiles, DamageShowsHoweverLittleIsReadAndWhoeverReapsChildren) {
  const std::string whole = compressed(long_text());
  std::string wrong_checksum = whole;
  wrong_checksum[whole.size() - 8] ^= 1;

  const auto expect_damage_to_show = [&] {
    const std::string name = folder.write("a.gz", whole);
    EXPECT_EQ(error_of([&] { Tfile(name, "r").close(); }), no_error);
    for (const std::string& damaged : {whole.substr(0, whole.size() / 2), whole.substr(0, 1), wrong_checksum}) {
      folder.write("a.gz", damaged);
      EXPECT_EQ(error_of([&] { content_of(name); }), "File '" + name + "' is corrupted.");
      EXPECT_EQ(error_of([&] { Tfile(name, "r").close(); }), "File '" + name + "' is corrupted.");
    }
  };
  testing::internal::CaptureStderr();
  expect_damage_to_show();
  const Tignored_signal ignored(SIGCHLD);
  expect_damage_to_show();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(CompressedFiles, ReadInAHostWithoutStandardStreams) {
  const std::string name = folder.write("a.gz", compressed("text"));
  const auto read_and_exit = [&] {
    for (const int descriptor : {0, 1, 2}) close(descriptor);
    _exit(content_of(name) == "text" ? 0 : 1);
  };
  EXPECT_EXIT(read_and_exit(), testing::ExitedWithCode(0), "");
}

TEST_F(ReplacedFiles, ChangeOnlyOnCommit) {
  const std::string name = folder.write("a.sol", "old");
  {
    const Treplacing_file file(name);
    EXPECT_EQ(get_filename_of_fp(file.get()), name);
    file_write_bytes(file.get(), long_text());
  }
  EXPECT_EQ(folder.read("a.sol"), "old");
  replace(name, "new");
  EXPECT_EQ(folder.read("a.sol"), "new");
  EXPECT_EQ(entries_in(folder.path()), 1);
}

// The name of the second file has become a folder since it was opened.
TEST_F(ReplacedFiles, ThatTakeTheirPlacesTogetherGiveThemBackIfOneCannot) {
  const std::string first = folder.write("a.sol", "old"), second = folder.path("b.sol"), third = folder.path("c.sol");
  {
    Treplacing_file a(first), b(second), c(third);
    for (const Treplacing_file* file : {&a, &b, &c}) file_write_bytes(file->get(), "new");
    fs::create_directory(second);
    EXPECT_EQ(error_of([&] { commit_together({&a, &b, &c}); }), "File '" + second + "' cannot be written.");
  }
  EXPECT_EQ(folder.read("a.sol"), "old");
  EXPECT_TRUE(fs::is_directory(second));
  EXPECT_EQ(entries_in(folder.path()), 2);
}

// A run that names one file for two of its outputs has mistaken one of them.
TEST_F(AppendedFiles, ThatTakeTheirPlacesTogetherMustHaveNamesOfTheirOwn) {
  const std::string name = folder.write("a.log", "old\n");
  {
    Tappending_file first(name), second(name);
    for (const Tappending_file* file : {&first, &second}) file_write_bytes(file->get(), "new\n");
    EXPECT_EQ(error_of([&] {
                commit_together({&first, &second});
              }),
              "File '" + name + "' is named for two outputs of one run.");
  }
  EXPECT_EQ(folder.read("a.log"), "old\n");
  EXPECT_EQ(entries_in(folder.path()), 1);
}

// Writes fail once a file would grow beyond 1000 bytes.
template <class Twrite>
std::string error_of_tight_write(Twrite write) {
  const Tignored_signal ignored(SIGXFSZ);
  rlimit usual{};
  getrlimit(RLIMIT_FSIZE, &usual);
  const rlimit tight = {1000, usual.rlim_max};
  setrlimit(RLIMIT_FSIZE, &tight);
  const std::string error = error_of(write);
  setrlimit(RLIMIT_FSIZE, &usual);
  return error;
}

TEST_F(ReplacedFiles, SurviveAWriteThatFailsMidway) {
  const std::string name = folder.write("a.sol", "old");
  const std::string error = error_of_tight_write([&] { replace(name, std::string(2000, 'x')); });
  EXPECT_EQ(error, "File '" + name + "' cannot be written.");
  EXPECT_EQ(folder.read("a.sol"), "old");
  EXPECT_EQ(entries_in(folder.path()), 1);
}

TEST_F(ReplacedFiles, KeepLinksAndPermissions) {
  const std::string link = folder.path("link.sol");
  fs::create_symlink("a.sol", link);
  replace(link, "first");
  EXPECT_EQ(fs::status(link).permissions(), fs::status(folder.write("plain", "")).permissions());

  fs::permissions(link, fs::perms(0660));
  replace(link, "second");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(folder.read("a.sol"), "second");
  EXPECT_EQ(fs::status(link).permissions(), fs::perms(0660));
}

TEST_F(ReplacedFiles, MustBeWritable) {
  const std::string read_only = folder.write("a.sol", "old");
  fs::permissions(read_only, fs::perms(0444));
  fs::permissions(folder.path(), fs::perms::all);
  fs::create_symlink("cycle", folder.path("cycle"));

  constexpr uid_t nobody = 65534;
  const bool was_root = geteuid() == 0;
  if (was_root && seteuid(nobody) != 0) GTEST_SKIP() << "Root may write everything.";
  for (const std::string& name : {read_only, folder.path("missing/a.sol"), folder.path("cycle"), folder.path()})
    EXPECT_EQ(error_of([&] { replace(name, "new"); }), "File '" + name + "' cannot be opened.");
  ASSERT_TRUE(!was_root || seteuid(0) == 0);
}

TEST_F(AppendedFiles, ChangeOnlyOnCommit) {
  const std::string old = folder.write("a.log", "old\n"), fresh = folder.path("b.log");
  for (const std::string& name : {old, fresh}) append(name, long_text(), false);
  EXPECT_EQ(folder.read("a.log"), "old\n");
  EXPECT_FALSE(fs::exists(fresh));

  for (const std::string& name : {old, fresh}) append(name, "new\n", true);
  EXPECT_EQ(folder.read("a.log") + folder.read("b.log"), "old\nnew\nnew\n");
  append("/dev/null", "new\n", false);
}

// For a child that ends with the test: a write beyond the limit raises the signal of the limit of file size, which
// ends the process unless it is held off.
void limit_file_size(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_DFL);
  rlimit tight = {};
  getrlimit(RLIMIT_FSIZE, &tight);
  tight.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &tight);
}

// The room for an addition is there before any of it is written, so the process is not ended by the signal of the
// limit of file size, and the file stays as it was.
TEST_F(AppendedFiles, ThatWouldPassTheLimitOfFileSizeAreRefusedWhole) {
  const std::string name = folder.write("a.log", "old\n");
  const auto append_beyond_the_limit = [&] {
    limit_file_size(1000);
    const std::string error = error_of([&] { append(name, std::string(2000, 'x'), true); });
    _exit(error == "File '" + name + "' cannot be written." ? 0 : 1);
  };
  EXPECT_EXIT(append_beyond_the_limit(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(folder.read("a.log"), "old\n");
}

// Another writer may grow a file between the check of the room for an addition and its writing.
TEST_F(AppendedFiles, ThatPassTheLimitOfFileSizeWhenTheyAreWrittenFailWithoutEndingTheProcess) {
  const std::string name = folder.write("a.log", "old\n");
  const auto write_beyond_the_limit = [&] {
    limit_file_size(100);
    const Tdescriptor file(open(name.c_str(), O_WRONLY | O_APPEND));
    const std::string text(200, 'x');
    bool has_failed = false;
    {
      const Tending_signals_held held;
      for (int attempt = 0; attempt < 2 && !has_failed; attempt++)
        has_failed = write(file.get(), text.data(), text.size()) < 0 && errno == EFBIG;
    }
    _exit(has_failed ? 0 : 1);
  };
  EXPECT_EXIT(write_beyond_the_limit(), testing::ExitedWithCode(0), "");
}

// A link whose target is missing leads to a new file, which is made only on commit.
TEST_F(AppendedFiles, ThroughALinkToAMissingFileMakeItsTarget) {
  const std::string link = folder.path("link.log"), target = folder.path("target.log");
  fs::create_symlink(target, link);
  append(link, "new\n", false);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(link));
  append(link, "new\n", true);
  EXPECT_EQ(folder.read("target.log"), "new\n");
}

TEST_F(AppendedFiles, StayAsTheyWereWhenAWriteFailsMidway) {
  const std::string name = folder.write("a.log", "old\n");
  const std::string error = error_of_tight_write([&] { append(name, std::string(2000, 'x'), true); });
  EXPECT_EQ(error, "File '" + name + "' cannot be written.");
  EXPECT_EQ(folder.read("a.log"), "old\n");
  EXPECT_EQ(error_of([&] { append("/dev/full", "new\n", true); }), "File '/dev/full' cannot be written.");
  for (const std::string& unopenable : {folder.path(), folder.path("missing/a.log")})
    EXPECT_EQ(error_of([&] { append(unopenable, "new\n", true); }), "File '" + unopenable + "' cannot be opened.");
  EXPECT_EQ(entries_in(folder.path()), 1);
}

// Eight processes add blocks of three lines to one log at once, while another writer adds lines of its own, as `>>`
// does. Every block stands whole, and so do the other writer's lines; the log is still the file that a second link and
// an open reader lead to.
TEST_F(AppendedFiles, OfRunsAtOnceAreAllKeptWholeBesideAnotherWriter) {
  const std::string name = folder.write("a.log", "old\n"), link = folder.path("link.log");
  fs::create_hard_link(name, link);
  struct stat before = {};
  ASSERT_EQ(stat(name.c_str(), &before), 0);
  Tfile reader(name, "r");
  EXPECT_EQ(rest_of(reader.get()), "old\n");

  constexpr unsigned runs = 8, rounds = 25, other_lines = 400;
  const auto block = [](unsigned run, unsigned round) {
    std::string text;
    for (unsigned line = 0; line < 3; line++)
      text += "run " + std::to_string(run) + " round " + std::to_string(round) + " line " + std::to_string(line) + "\n";
    return text;
  };
  std::vector<pid_t> children;
  for (unsigned run = 0; run <= runs; run++) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child > 0) {
      children.push_back(child);
      continue;
    }
    if (run == runs) {
      const int other = open(name.c_str(), O_WRONLY | O_APPEND);
      for (unsigned line = 0; line < other_lines; line++) {
        const std::string text = "other " + std::to_string(line) + "\n";
        if (write(other, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(1);
      }
      _exit(0);
    }
    for (unsigned round = 0; round < rounds; round++) append(name, block(run, round), true);
    _exit(0);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::string content = folder.read("a.log");
  EXPECT_TRUE(content.starts_with("old\n"));
  for (unsigned run = 0; run < runs; run++)
    for (unsigned round = 0; round < rounds; round++)
      EXPECT_TRUE(contains(content, block(run, round))) << "run " << run << " round " << round;
  for (unsigned line = 0; line < other_lines; line++)
    EXPECT_TRUE(contains(content, "\nother " + std::to_string(line) + "\n")) << "other line " << line;
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1 + runs * rounds * 3 + other_lines);

  struct stat after = {};
  ASSERT_EQ(stat(name.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2);
  EXPECT_TRUE(folder.read("link.log") == content);
  std::clearerr(reader.get());  // as `tail -f` goes on after the end
  EXPECT_TRUE(rest_of(reader.get()) == content.substr(4));
  reader.close();
}

// Stands for another addition of the run, which fails after the others have been written, and before that, if asked,
// lets another writer add a line to the log.
class Tfailing_addition : public Toutput_file {
 public:
  Tfailing_addition(std::string filename, bool writes_behind)
      : Toutput_file(""), log(std::move(filename)), others_write(writes_behind) {}

 private:
  bool adds_in_place() const override { return true; }
  void take_place() override {
    const Tdescriptor other(open(log.c_str(), O_WRONLY | O_APPEND));
    if (others_write && write(other.get(), "other\n", 6) != 6) flush_exit(ERROR_IO, "the other writer failed");
    flush_exit(ERROR_IO, "failed");
  }

  std::string log;
  bool others_write;
};

// An addition is taken back, and a file made for it removed, unless another writer has added to the file behind it:
// then its lines stay, and so does the addition.
TEST_F(AppendedFiles, ThatAreTakenBackLeaveWhatOthersWrote) {
  for (const bool others_write : {false, true}) {
    SCOPED_TRACE(others_write);
    const std::string name = folder.write("a.log", "old\n"), fresh = folder.path("b.log");
    {
      Tappending_file addition(name), first(fresh);
      Tfailing_addition failing(name, others_write);
      file_write_bytes(addition.get(), "new\nnew\n");
      file_write_bytes(first.get(), "new\n");
      EXPECT_EQ(error_of([&] { commit_together({&addition, &first, &failing}); }), "failed");
    }
    EXPECT_EQ(folder.read("a.log"), others_write ? "old\nnew\nnew\nother\n" : "old\n");
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(entries_in(folder.path()), 1);
  }
}

// A signal that the host holds off for itself, and that would wait as long after the run, does not end a run that
// waits for its turn on a file.
TEST_F(AppendedFiles, WaitForTheirTurnsBesideASignalThatTheHostHoldsOff) {
  const std::string name = folder.write("a.log", "old\n");
  const auto append_while_held_off = [&] {
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &hangup, nullptr);
    raise(SIGHUP);
    Tdescriptor other = Tdescriptor::open_at_once(name.c_str(), O_RDONLY);
    if (!take_turn_at_once(other)) _exit(2);
    std::thread another_run([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      other = {};
    });
    const std::string error = error_of([&] { append(name, "new\n", true); });
    another_run.join();
    _exit(error == no_error ? 0 : 1);
  };
  EXPECT_EXIT(append_while_held_off(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(folder.read("a.log"), "old\nnew\n");
}

// A run that fails on one of its files before it writes any adds no file for the others.
TEST_F(AppendedFiles, ThatFailBeforeTheyAreWrittenAddNoFile) {
  const std::string fresh = folder.path("a.log"), missing = folder.path("missing/b.log");
  Tappending_file first(fresh), second(fresh + ".other");
  fs::create_directory(folder.path("missing"));
  Tappending_file refused(missing);
  fs::remove(folder.path("missing"));
  for (const Tappending_file* file : {&first, &second, &refused}) file_write_bytes(file->get(), "new\n");
  EXPECT_EQ(error_of([&] {
              commit_together({&first, &second, &refused});
            }),
            "File '" + missing + "' cannot be written.");
  EXPECT_EQ(entries_in(folder.path()), 0);
}

// Sets an attribute of the file for as long as it lives, where the file system and the user allow.
class Tattribute {
 public:
  Tattribute(const std::string& filename, int attribute) : file(open(filename.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (file < 0 || ioctl(file, FS_IOC_GETFLAGS, &old) != 0) return;
    int attributes = old | attribute;
    is_set = ioctl(file, FS_IOC_SETFLAGS, &attributes) == 0;
  }
  ~Tattribute() {
    if (is_set) ioctl(file, FS_IOC_SETFLAGS, &old);
    if (file >= 0) close(file);
  }
  Tattribute(const Tattribute&) = delete;
  Tattribute& operator=(const Tattribute&) = delete;

  bool is_set = false;

 private:
  int file = -1;
  int old = 0;
};

// A file that may only grow cannot be replaced, and one that may not change cannot be written at all; nor can a folder
// that may only grow let a file of its own be replaced. Each says so before anything is written.
TEST_F(ReplacedFiles, WhoseAttributesForbidItAreRefusedBeforeAnythingIsWritten) {
  const std::string name = folder.write("a.sol", "old\n"), log = folder.write("a.log", "old\n");
  const fs::path inner = folder.path("inner");
  fs::create_directory(inner);
  const std::string in_inner = folder.write("inner/b.sol", "old\n"), write_only = folder.write("w.sol", "old\n");
  fs::permissions(write_only, fs::perms(0222));
  {
    const Tattribute only_grows(name, FS_APPEND_FL), only_grows_too(log, FS_APPEND_FL),
        fixed_folder(inner, FS_APPEND_FL), unread(write_only, FS_APPEND_FL);
    if (!only_grows.is_set || !fixed_folder.is_set) GTEST_SKIP() << "No attributes here, or no right to set them.";
    EXPECT_EQ(error_of([&] { replace(name, "new"); }), "File '" + name + "' cannot be opened.");
    EXPECT_EQ(error_of([&] { check_can_write(name); }), "File '" + name + "' cannot be opened.");
    EXPECT_EQ(error_of([&] { replace(in_inner, "new"); }),
              "Folder '" + inner.string() + "' does not let this run write file '" + in_inner + "'.");
    // It is added to in place, and so is a new log in the folder that may only grow.
    append(log, "new\n", true);
    append(folder.path("inner/new.log"), "new\n", true);
    // A user who may write the file but not read it sees its attributes too.
    fs::permissions(folder.path(), fs::perms::all);
    const auto as_nobody = [&] {
      constexpr uid_t nobody = 65534;
      if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
      _exit(error_of([&] { check_can_write(write_only); }) == "File '" + write_only + "' cannot be opened." ? 0 : 1);
    };
    EXPECT_EXIT(as_nobody(), testing::ExitedWithCode(0), "");
  }
  EXPECT_EQ(folder.read("a.sol") + folder.read("inner/b.sol") + folder.read("a.log"), "old\nold\nold\nnew\n");
  EXPECT_EQ(folder.read("inner/new.log"), "new\n");
  EXPECT_EQ(entries_in(folder.path()), 4);
  EXPECT_EQ(entries_in(inner), 2);
}

// The user "nobody" may write every file here, but in a sticky folder only replace his own, and in a folder without
// write access none. Whatever fails adds nothing that he could not remove.
TEST_F(ReplacedFiles, ThatTheFolderForbidsToReplaceAreRefusedInItsName) {
  constexpr uid_t nobody = 65534, owner = 12345;
  if (geteuid() != 0) GTEST_SKIP() << "Only the superuser can give files to other users.";
  const fs::path sticky = folder.path("sticky"), closed = folder.path("closed");
  for (const fs::path& shared : {sticky, closed}) {
    fs::create_directory(shared);
    const std::string model = (shared / "model.sol").string(), log = (shared / "a.log").string();
    for (const std::string& file : {model, log}) {
      std::ofstream(file) << "old\n";
      ASSERT_EQ(chown(file.c_str(), owner, owner), 0);
      fs::permissions(file, fs::perms(0666));
    }
  }
  fs::permissions(sticky, fs::perms(01777));
  fs::permissions(closed, fs::perms(0555));
  fs::permissions(folder.path(), fs::perms::all);

  const auto as_nobody = [&](const fs::path& shared) {
    if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
    const std::string model = (shared / "model.sol").string();
    const std::string expected = "Folder '" + shared.string() + "' does not let this run write file '" + model + "'.";
    if (error_of([&] { replace(model, "new"); }) != expected) _exit(3);
    if (error_of([&] { check_can_write(model); }) != expected) _exit(4);
    // Adding in place needs nothing of the folder.
    if (error_of([&] { append((shared / "a.log").string(), "new\n", true); }) != no_error) _exit(5);
    _exit(0);
  };
  for (const fs::path& shared : {sticky, closed}) {
    EXPECT_EXIT(as_nobody(shared), testing::ExitedWithCode(0), "") << shared;
    EXPECT_EQ(entries_in(shared), 2) << shared;
    EXPECT_EQ(folder.read((shared / "model.sol").lexically_relative(folder.path()).string()), "old\n");
    EXPECT_EQ(folder.read((shared / "a.log").lexically_relative(folder.path()).string()), "old\nnew\n");
    struct stat log = {};
    ASSERT_EQ(stat((shared / "a.log").c_str(), &log), 0);
    EXPECT_EQ(log.st_uid, owner);
  }
  fs::permissions(closed, fs::perms::all);
}

}  // namespace nimbar::test
