// The verifier in a child process: forked, held to CPU-time and memory
// limits, its verdict sent back over a pipe; a child that dies, is killed or
// does not answer in time gives a rejection saying so.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "server/verify.h"

namespace vel::table {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The status a child exits with when the replay ran out of memory.
constexpr int kOutOfMemory = 3;
// A verdict is a few hundred bytes; this bounds what a parent reads.
constexpr uint32_t kMaxMessageBytes = 1 << 20;

// The verdict on the wire: fields in a fixed order, numbers as 8 bytes,
// strings as their length and bytes, the whole behind its length.
void put(std::string& out, int64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>(static_cast<uint64_t>(value) >> (8 * i));
}
void put(std::string& out, const std::string& text) {
  put(out, static_cast<int64_t>(text.size()));
  out += text;
}

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  bool get(int64_t& value) {
    if (bytes_.size() - at_ < 8) return false;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t{static_cast<uint8_t>(bytes_[at_ + i])} << (8 * i);
    at_ += 8;
    value = static_cast<int64_t>(v);
    return true;
  }
  bool get(int32_t& value) {
    int64_t v = 0;
    if (!get(v)) return false;
    value = static_cast<int32_t>(v);
    return true;
  }
  bool get(std::string& text) {
    int64_t length = 0;
    if (!get(length) || length < 0 || static_cast<uint64_t>(length) > bytes_.size() - at_) {
      return false;
    }
    text = bytes_.substr(at_, static_cast<size_t>(length));
    at_ += static_cast<size_t>(length);
    return true;
  }
  bool done() const { return at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

std::string encode(const Verdict& v) {
  std::string body;
  put(body, int64_t{v.accepted ? 1 : 0});
  put(body, v.reason);
  put(body, v.detail);
  put(body, v.differsAt);
  put(body, v.name);
  put(body, int64_t{v.score});
  put(body, int64_t{v.level});
  put(body, v.frames);
  put(body, v.eventsBeforePrompt);
  put(body, v.playHash);
  std::string message;
  put(message, static_cast<int64_t>(body.size()));
  return message + body;
}

bool decode(const std::string& body, Verdict& v) {
  Reader in(body);
  int64_t accepted = 0;
  if (!in.get(accepted) || !in.get(v.reason) || !in.get(v.detail) || !in.get(v.differsAt) ||
      !in.get(v.name) || !in.get(v.score) || !in.get(v.level) || !in.get(v.frames) ||
      !in.get(v.eventsBeforePrompt) || !in.get(v.playHash) || !in.done()) {
    return false;
  }
  v.accepted = accepted == 1;
  return true;
}

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The pages of address space this process holds now.
size_t addressSpaceBytes() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  return static_cast<size_t>(std::strtoull(text, nullptr, 10)) *
         static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// How much lower the child's CPU priority is than the server's.
constexpr int kChildNiceness = 10;

[[noreturn]] void runChild(int fd, const Submission& submission, const VerifyLimits& limits) {
  // Nothing of the parent's but the pipe: no database, no socket, no other
  // child's pipe stays open here.
  if (fd != 3) {
    ::dup2(fd, 3);
    fd = 3;
  }
  ::close_range(4, ~0U, 0);
  // Replays queue behind the server's answers: a submission waits for its
  // verdict anyway, a client for its answer should not.
  ::setpriority(PRIO_PROCESS, 0, kChildNiceness);
  // The server's handlers are not this process's.
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGPIPE, SIG_IGN);

  const auto cpu = static_cast<rlim_t>(std::max(1, limits.cpuSeconds));
  const rlimit cpuLimit{cpu, cpu + 1};
  ::setrlimit(RLIMIT_CPU, &cpuLimit);
  if (!kAddressSanitizer) {
    // Large blocks come from fresh mappings, which the limit sees at once,
    // rather than from the heap the parent left free.
    ::mallopt(M_MMAP_THRESHOLD, 128 << 10);
    const auto memory = static_cast<rlim_t>(addressSpaceBytes() + limits.memoryBytes);
    const rlimit memoryLimit{memory, memory};
    ::setrlimit(RLIMIT_AS, &memoryLimit);
  }
  Verdict verdict;
  try {
    verdict = verifyDemo(submission);
  } catch (const std::bad_alloc&) {
    ::_exit(kOutOfMemory);
  }
  ::_exit(writeAll(fd, encode(verdict)) ? 0 : 1);
}

// Whether the child has ended (it stays to be waited for).
bool ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Reads exactly `size` bytes before the deadline; false on a timeout, an
// error, an early end, or when the child has ended with nothing more sent
// (another child forked meanwhile may hold the pipe open, so its end is not
// seen as one).
bool readExactly(int fd, pid_t pid, std::string& out, size_t size,
                 std::chrono::steady_clock::time_point deadline) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 200)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready == 0) {
      // What it sent before it ended is still read.
      if (ended(pid) && ::poll(&p, 1, 0) == 0) return false;
      continue;
    }
    if (ready < 0) continue;
    const ssize_t n = ::read(fd, out.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

Verdict failed(std::string reason, std::string detail) {
  Verdict v;
  v.reason = std::move(reason);
  v.detail = std::move(detail);
  return v;
}

}  // namespace

Verdict verifyInChild(const Submission& submission, const VerifyLimits& limits) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return failed("Die Prüfung ist gescheitert: Der Server konnte sie nicht beginnen.",
                  std::string("no pipe for the verifier: ") + std::strerror(errno));
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return failed("Die Prüfung ist gescheitert: Der Server konnte sie nicht beginnen.",
                  std::string("cannot fork the verifier: ") + std::strerror(error));
  }
  if (pid == 0) {
    ::close(fds[0]);
    runChild(fds[1], submission, limits);
  }
  ::close(fds[1]);

  // The length first, then the verdict; not the pipe's end, which another
  // verifier forked meanwhile on another thread may hold open as well.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1, limits.wallSeconds));
  std::string header;
  std::string body;
  bool answered = readExactly(fds[0], pid, header, 8, deadline);
  if (answered) {
    Reader in(header);
    int64_t size = 0;
    answered = in.get(size) && size >= 0 && size <= kMaxMessageBytes &&
               readExactly(fds[0], pid, body, static_cast<size_t>(size), deadline);
  }
  ::close(fds[0]);
  bool timedOut = false;
  if (!answered) {
    // Dead, stuck or over its time: it is not waited for any longer.
    timedOut = std::chrono::steady_clock::now() >= deadline;
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  Verdict verdict;
  if (answered && WIFEXITED(status) && WEXITSTATUS(status) == 0 && decode(body, verdict)) {
    // Accepted or rejected by the replay itself.
  } else if (timedOut) {
    verdict = failed("Die Prüfung dauerte zu lange.", "the verifier gave no verdict in " +
                                                          std::to_string(limits.wallSeconds) +
                                                          " s and was killed");
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
    verdict = failed(
        "Die Prüfung brauchte zu viel Rechenzeit.",
        "the verifier went over its " + std::to_string(limits.cpuSeconds) + " s of CPU time");
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemory) {
    verdict = failed("Die Prüfung brauchte zu viel Speicher.",
                     "the verifier went over its " + std::to_string(limits.memoryBytes >> 20) +
                         " MiB of memory");
  } else if (WIFSIGNALED(status)) {
    verdict = failed("Die Prüfung ist gescheitert: Der prüfende Prozess brach ab.",
                     "the verifier was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                         strsignal(WTERMSIG(status)) + ")");
    // Its limits end it with SIGXCPU or an exit; a SIGKILL came from outside.
    verdict.interrupted = WTERMSIG(status) == SIGKILL;
  } else {
    verdict = failed("Die Prüfung ist gescheitert: Der prüfende Prozess brach ab.",
                     "the verifier exited with status " +
                         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                         " without a verdict");
  }
  verdict.peakMemoryBytes = static_cast<int64_t>(usage.ru_maxrss) * 1024;
  verdict.cpuMicroseconds =
      (static_cast<int64_t>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 +
      usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  return verdict;
}

}  // namespace vel::table
