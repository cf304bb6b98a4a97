// The program started as the movie child: its answer to the parent is the line "result N" on
// standard output; the exit status says only success or failure.
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/ProgramRunner.h"
#include "platform/process/ChildProcess.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(MovieChildProgram, AWrongNumberOfValuesAnswers10053WithoutCallingTheWriter)
{
    Platform::CChildProcess child;
    ASSERT_EQ(child.Start(ProgramRunner::kProgram,
                          {ProgramRunner::kProgram.string(), "-MakeQTVR", "/x/source.bmp", "/x/work.tmp", "/x/out.mov",
                           "4", "0", "1", "360.000000", "0.000000", "400", "300"}),
              0);
    const Platform::SChildOutcome outcome = child.Wait({}, 50ms);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, kExitMovieFailed);
    EXPECT_EQ(outcome.output, "\nresult 10053\n");
}
