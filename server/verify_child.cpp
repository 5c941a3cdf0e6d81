// The verifier in a child process: forked, held to CPU-time and memory
// limits, its verdict sent back over a pipe; a child that dies, is killed or
// does not answer in time gives a rejection saying so.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <vector>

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
  put(body, v.gameHash);
  std::string message;
  put(message, static_cast<int64_t>(body.size()));
  return message + body;
}

bool decode(const std::string& body, Verdict& v) {
  Reader in(body);
  int64_t accepted = 0;
  if (!in.get(accepted) || !in.get(v.reason) || !in.get(v.detail) || !in.get(v.differsAt) ||
      !in.get(v.name) || !in.get(v.score) || !in.get(v.level) || !in.get(v.frames) ||
      !in.get(v.eventsBeforePrompt) || !in.get(v.playHash) || !in.get(v.gameHash) || !in.done()) {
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
bool readExactly(int fd, const std::function<bool()>& ended, std::string& out, size_t size,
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
      if (ended() && ::poll(&p, 1, 0) == 0) return false;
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

// How a child ended: its wait status, and what it used.
struct ChildEnd {
  int status = 0;
  int64_t maxRssKiB = 0;
  int64_t cpuMicroseconds = 0;
};

ChildEnd endOf(int status, const rusage& usage) {
  return {status, usage.ru_maxrss,
          (static_cast<int64_t>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 +
              usage.ru_utime.tv_usec + usage.ru_stime.tv_usec};
}

Verdict cannotStart(const std::string& why) {
  return failed("Die Prüfung ist gescheitert: Der Server konnte sie nicht beginnen.", why);
}

// The verdict a child sends on `fd` (which this closes), or the rejection
// its end gives: killed when it has not answered by the deadline; `ended`
// tells whether it has ended, `reap` waits for its end.
Verdict collect(int fd, pid_t pid, const VerifyLimits& limits, const std::function<bool()>& ended,
                const std::function<ChildEnd()>& reap) {
  // The length first, then the verdict; not the pipe's end, which another
  // verifier forked meanwhile on another thread may hold open as well.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1, limits.wallSeconds));
  std::string header;
  std::string body;
  bool answered = readExactly(fd, ended, header, 8, deadline);
  if (answered) {
    Reader in(header);
    int64_t size = 0;
    answered = in.get(size) && size >= 0 && size <= kMaxMessageBytes &&
               readExactly(fd, ended, body, static_cast<size_t>(size), deadline);
  }
  ::close(fd);
  bool timedOut = false;
  if (!answered) {
    // Dead, stuck or over its time: it is not waited for any longer.
    timedOut = std::chrono::steady_clock::now() >= deadline;
    ::kill(pid, SIGKILL);
  }
  const ChildEnd end = reap();
  const int status = end.status;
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
  verdict.peakMemoryBytes = end.maxRssKiB * 1024;
  verdict.cpuMicroseconds = end.cpuMicroseconds;
  return verdict;
}

// The launcher's side. A job arrives on a channel as its limits and the
// demo's length (8 bytes each), with the write end of the verdict's pipe
// beside the first byte, then the demo; the launcher answers with the
// child's pid, and once the child has ended with its wait status, its peak
// resident size in KiB and its CPU time in microseconds.
bool readAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool readNumbers(int fd, int64_t* values, size_t count) {
  std::string bytes(8 * count, '\0');
  if (!readAll(fd, bytes.data(), bytes.size())) return false;
  Reader in(bytes);
  for (size_t i = 0; i < count; ++i) in.get(values[i]);
  return true;
}

bool writeNumbers(int fd, std::initializer_list<int64_t> values) {
  std::string bytes;
  for (const int64_t value : values) put(bytes, value);
  return writeAll(fd, bytes);
}

// Receives a job's first 24 bytes and the pipe that comes with them.
bool receiveJob(int channel, int64_t (&head)[3], int& pipe) {
  char bytes[24];
  iovec part{bytes, sizeof bytes};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n = 0;
  do {
    n = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  pipe = -1;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      std::memcpy(&pipe, CMSG_DATA(c), sizeof pipe);
    }
  }
  if (pipe < 0) return false;
  if (!readAll(channel, bytes + n, sizeof bytes - static_cast<size_t>(n))) {
    ::close(pipe);
    return false;
  }
  const std::string text(bytes, sizeof bytes);
  Reader in(text);
  for (int64_t& value : head) in.get(value);
  return true;
}

[[noreturn]] void serveLaunches(const std::vector<int>& channels) {
  // Gone with the server, whatever its end.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::prctl(PR_SET_NAME, "vel-verifiers");
  sigset_t childSignals;
  sigemptyset(&childSignals);
  sigaddset(&childSignals, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &childSignals, nullptr);
  const int children = ::signalfd(-1, &childSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  std::vector<pollfd> watched;
  watched.reserve(channels.size() + 1);
  for (const int channel : channels) watched.push_back({channel, POLLIN, 0});
  watched.push_back({children, POLLIN, 0});
  std::map<pid_t, int> channelOf;
  size_t open = channels.size();
  while (open > 0 || !channelOf.empty()) {
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      ::_exit(1);
    }
    if ((watched.back().revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      while (::read(children, &info, sizeof info) == sizeof info) {
      }
      int status = 0;
      rusage usage{};
      for (pid_t pid; (pid = ::wait4(-1, &status, WNOHANG, &usage)) > 0;) {
        const auto it = channelOf.find(pid);
        if (it == channelOf.end()) continue;
        const ChildEnd end = endOf(status, usage);
        writeNumbers(it->second, {end.status, end.maxRssKiB, end.cpuMicroseconds});
        channelOf.erase(it);
      }
    }
    for (size_t i = 0; i + 1 < watched.size(); ++i) {
      if (watched[i].revents == 0) continue;
      const int channel = watched[i].fd;
      int64_t head[3] = {};
      int pipe = -1;
      std::string demo;
      bool received = receiveJob(channel, head, pipe);
      if (received) {
        received = head[2] >= 0 && static_cast<size_t>(head[2]) <= kMaxBodyBytes * 2;
        if (received) {
          demo.resize(static_cast<size_t>(head[2]));
          received = readAll(channel, demo.data(), demo.size());
        }
        if (!received) ::close(pipe);
      }
      if (!received) {
        // The server closed the channel (or broke it): no more jobs here.
        ::close(channel);
        watched[i].fd = -1;
        --open;
        continue;
      }
      Submission submission;
      submission.text = std::move(demo);
      VerifyLimits limits;
      limits.cpuSeconds = static_cast<int>(head[0]);
      limits.memoryBytes = static_cast<size_t>(head[1]);
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::sigprocmask(SIG_UNBLOCK, &childSignals, nullptr);
        ::prctl(PR_SET_NAME, "vel-verify");
        runChild(pipe, submission, limits);
      }
      ::close(pipe);
      if (pid > 0) channelOf[pid] = channel;
      // A pid of -1 tells the server that no child came.
      writeNumbers(channel, {pid});
    }
  }
  ::_exit(0);
}

}  // namespace

Verdict verifyInChild(const Submission& submission, const VerifyLimits& limits) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return cannotStart(std::string("no pipe for the verifier: ") + std::strerror(errno));
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return cannotStart(std::string("cannot fork the verifier: ") + std::strerror(error));
  }
  if (pid == 0) {
    ::close(fds[0]);
    runChild(fds[1], submission, limits);
  }
  ::close(fds[1]);
  return collect(
      fds[0], pid, limits, [pid] { return ended(pid); },
      [pid] {
        int status = 0;
        rusage usage{};
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        return endOf(status, usage);
      });
}

std::unique_ptr<VerifierLauncher> VerifierLauncher::start(int channels) {
  std::vector<int> ours;
  std::vector<int> theirs;
  ours.reserve(static_cast<size_t>(std::max(channels, 0)));
  theirs.reserve(ours.capacity());
  for (int i = 0; i < channels; ++i) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      for (const int fd : ours) ::close(fd);
      for (const int fd : theirs) ::close(fd);
      return nullptr;
    }
    ours.push_back(pair[0]);
    theirs.push_back(pair[1]);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const int fd : ours) ::close(fd);
    serveLaunches(theirs);
  }
  for (const int fd : theirs) ::close(fd);
  if (pid < 0) {
    for (const int fd : ours) ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<VerifierLauncher>(new VerifierLauncher(pid, std::move(ours)));
}

VerifierLauncher::~VerifierLauncher() {
  // Its channels closed, it ends once its children have.
  for (const int fd : channels_) ::close(fd);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

Verdict VerifierLauncher::verify(int channel, const Submission& submission,
                                 const VerifyLimits& limits) {
  const int socket = channels_.at(static_cast<size_t>(channel));
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return cannotStart(std::string("no pipe for the verifier: ") + std::strerror(errno));
  }
  std::string head;
  put(head, int64_t{limits.cpuSeconds});
  put(head, static_cast<int64_t>(limits.memoryBytes));
  put(head, static_cast<int64_t>(submission.text.size()));
  iovec part{head.data(), head.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&message);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fds[1], sizeof(int));
  ssize_t sent = 0;
  do {
    sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  ::close(fds[1]);
  int64_t pid = -1;
  if (sent < 0 || !writeAll(socket, head.substr(static_cast<size_t>(sent)) + submission.text) ||
      !readNumbers(socket, &pid, 1) || pid <= 0) {
    ::close(fds[0]);
    // The launcher is gone (or could not fork): this one is forked here.
    return verifyInChild(submission, limits);
  }
  // The launcher holds no copy of the pipe, and its other children never
  // had one: the pipe's end is the child's end.
  return collect(
      fds[0], static_cast<pid_t>(pid), limits, [] { return false; },
      [socket] {
        int64_t end[3] = {0, 0, 0};
        // A launcher gone before it could say counts as a kill from outside.
        if (!readNumbers(socket, end, 3)) return ChildEnd{SIGKILL, 0, 0};
        return ChildEnd{static_cast<int>(end[0]), end[1], end[2]};
      });
}

}  // namespace vel::table
