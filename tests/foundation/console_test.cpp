/*
 * Checks what the console functions print at a given display level and which errors they raise.
 * The output and the error text are captured by helpers that run a lambda, so each expectation
 * compares a complete string. The display level is global state: guard objects set it for a scope
 * and put it back, and the last test relies on that when an error leaves the scope early.
 */
#include "foundation/console.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/display_level.h"
#include "support/output.h"
#include "support/scratch_folder.h"

namespace nimbar::test {

// At level 0 an information of level 0 passes and one of level 1 does not, while a warning still
// passes at level 1 and is dropped at 2. Errors ignore the level, and a silent one adds no
// heading.
TEST(Console, LevelsFilterProgressButNotErrors) {
  const Tdisplay_level level(0);
  EXPECT_EQ(output_of([] {
              flush_info(1, "progress");
              flush_info(0, "%d", 7);
              flush_warn(2, "unseen");
              flush_warn(1, "seen");
            }),
            "7\nWARNING: seen");
  EXPECT_EQ(report_of([] { flush_exit(ERROR_IO, "File '%s'", "a.csv"); }), "\n\nIO ERROR:\nFile 'a.csv'");
  EXPECT_EQ(report_of([] { flush_exit(-1, "odd"); }), "\n\nERROR:\nodd");
  EXPECT_EQ(report_of([] { flush_exit(ERROR_SILENT, "%s", ""); }), "");
}

// A child that a fork makes while another thread prints, and that ends with exit(), prints none of the library's
// messages again: they never wait in the buffer of the standard output, of which the child has a copy.
TEST(Console, MessagesAreNotPrintedAgainByAForkedChildThatEndsWithExit) {
  if (ADDRESS_SANITIZED) GTEST_SKIP() << "AddressSanitizer cannot serve a child forked while threads allocate.";
  const Tscratch_folder folder;
  const std::string output = folder.path("output");
  const auto print_beside_children = [&] {
    if (std::freopen(output.c_str(), "w", stdout) == nullptr) _exit(2);
    std::atomic<bool> done = false;
    std::atomic<unsigned> children = 0;
    std::thread forker([&] {
      while (!done) {
        const pid_t child = fork();
        // Unlike _exit(), exit() flushes the child's copy of the stdio buffers, so a message still
        // waiting there would reach the file a second time.
        if (child == 0) std::exit(0);
        if (child > 0 && waitpid(child, nullptr, 0) == child) children++;
      }
    });
    // A child of a sanitized process ends slowly, and the messages meanwhile could fill the disk.
    const unsigned more_children = SANITIZED ? 4 : 200, most_messages = 1000000;
    unsigned printed = 0;
    // Counting starts from the children already reaped, so the required number of forks happens
    // while messages are being printed.
    for (const unsigned before = children; children < before + more_children && printed < most_messages; printed++)
      flush_info(0, "message %u\n", printed);
    done = true;
    forker.join();
    std::fflush(stdout);
    std::ifstream lines(output);
    unsigned found = 0;
    for (std::string line; std::getline(lines, line);) found++;
    // Each message is one line, so a repeated one makes found larger than printed and a lost one
    // makes it smaller.
    _exit(found == printed ? 0 : 1);
  };
  EXPECT_EXIT(print_beside_children(), testing::ExitedWithCode(0), "");
}

TEST(Console, ALongErrorIsPrintedWholeAndRaisedCut) {
  for (const std::size_t length : {300, 1023, 1024, 5000}) {
    const std::string message(length, 'x');
    const auto fail = [&] { flush_exit(ERROR_SILENT, "%s", message.c_str()); };
    EXPECT_EQ(report_of(fail), message) << length;
    EXPECT_EQ(error_of(fail), std::string(255, 'x'));
  }
}

TEST(Console, DeactivationSparesDiagnosticLevelsAndDoesNotNest) {
  for (const auto& [before, during] : {std::pair{3u, 0u}, {4u, 4u}}) {
    const Tdisplay_level level(before);
    // The second deactivation raises an error while the guard is alive, and the guard's destructor
    // then restores the level. Level 3 drops to 0 meanwhile, but 4 stays 4.
    EXPECT_EQ(error_of([expected = during] {
                const Tdeactivated_display quiet;
                EXPECT_EQ(info_mode, expected);
                deactivate_display();
              }),
              "Trying to deactivate display that has already been deactivated.");
    EXPECT_EQ(info_mode, before);
  }
  EXPECT_EQ(error_of(reactivate_display), "Trying to re-activated display without having deactivated it.");
}

}  // namespace nimbar::test
