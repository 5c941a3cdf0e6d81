// A small process that verifies one demo in a child held to the limits given
// and prints the verdict's reason: the child forks from a process whose heap
// holds nothing to spare, so the memory the replay needs is fresh memory.
//
//   vel_verify_probe DEMO MEMORY_BYTES
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "server/verify.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  vel::table::Submission submission;
  vel::table::Problem problem;
  if (!vel::table::checkSubmission(text.str(), submission, problem)) {
    std::printf("refused: %s\n", problem.detail.c_str());
    return 1;
  }
  vel::table::VerifyLimits limits;
  limits.memoryBytes = std::stoull(argv[2]);
  const vel::table::Verdict verdict = vel::table::verifyInChild(submission, limits);
  std::printf("%s\n", verdict.accepted ? "accepted" : verdict.reason.c_str());
  return 0;
}
