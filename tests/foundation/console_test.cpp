#include "foundation/console.h"

#include "support/display_level.h"
#include "support/output.h"

namespace nimbar::test {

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

TEST(Console, ALongErrorIsPrintedWholeAndRaisedCut) {
  const std::string message(300, 'x');
  const auto fail = [&] { flush_exit(ERROR_SILENT, "%s", message.c_str()); };
  EXPECT_EQ(report_of(fail), message);
  EXPECT_EQ(error_of(fail), std::string(255, 'x'));
}

TEST(Console, DeactivationSparesDiagnosticLevelsAndDoesNotNest) {
  for (const auto& [before, during] : {std::pair{3u, 0u}, {4u, 4u}}) {
    const Tdisplay_level level(before);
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
