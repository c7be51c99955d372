// End requests from the system (SIGTERM, SIGINT, SIGHUP), in a program of
// their own: the first reaches the window thread, a second ends the process
// at once, as the signal would have without the watch.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The next line the program writes; empty at its end.
std::string NextLine(std::FILE* output) {
  char line[64];
  if (std::fgets(line, sizeof line, output) == nullptr) return {};
  return line;
}

TEST(TerminationWatch, TheFirstRequestReachesTheWindowThreadASecondEndsTheProcess) {
  const std::string program =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "fwtest_endrequest").string();
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0) {
      dup2(pipeEnds[1], STDOUT_FILENO);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeEnds[1]);
    std::FILE* output = fdopen(pipeEnds[0], "r");
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(NextLine(output), "watching\n");
    kill(child, signalNumber);
    EXPECT_EQ(NextLine(output), "asked\n");
    kill(child, signalNumber);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::fclose(output);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
  }
}

}  // namespace
