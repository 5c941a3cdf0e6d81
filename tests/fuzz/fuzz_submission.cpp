// The table server's submission check on arbitrary bodies: it must take a
// body or refuse it with 413 or 422 and a reason, never crash; what it takes
// is normalised for good, within the limits, and hashed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/verify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vel::table;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  Submission submission;
  Problem problem;
  if (checkSubmission(body, submission, problem)) {
    if (submission.text.size() > kMaxBodyBytes + 1) std::abort();
    if (normaliseDemo(submission.text) != submission.text) std::abort();
    if (submission.demoHash.size() != 64 || submission.demoHash != sha256Hex(submission.text)) {
      std::abort();
    }
    if (submission.endFrame < 0 || submission.endFrame > kMaxFrames) std::abort();
    if (playHashOf(submission, INT64_MAX).size() != 64) std::abort();
  } else if ((problem.status != 413 && problem.status != 422) || problem.title.empty() ||
             problem.detail.empty()) {
    std::abort();
  }
  return 0;
}
