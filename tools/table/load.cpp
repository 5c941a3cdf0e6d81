// vel-table-load: puts a running vel-table under load and measures it.
//
//   vel-table-load --url URL --demos DIR [--submissions N] [--concurrency N]
//                  [--get-connections N] [--cacert FILE] [--retry SECONDS]
//                  [--verdicts SECONDS] [--server-pid PID] [--ledger FILE]
//                  [--clients N] [--threads N]
//
// Every submission is a different demo and play: the table demos in DIR
// (made by vel-make-table-game), each with a tap of a letter key added
// before the play begins, which the game ignores outside the name entry; so
// the demo, its play and its checksum stay those of a real game while no two
// submissions have the same keys. The game stays the same one, though, and
// the table takes each game once: with fewer demos than submissions, all but
// one of each game are refused as the same game after their replay.
//
// All submissions are sent at once over up to --concurrency connections,
// while --get-connections fetch the table over and over. Printed: the answers by status, the time
// to each answer (p50, p99, max) for the submissions and the table, and with --server-pid the most
// verifier processes seen at once and the most memory one of them held (all it had resident, and
// what it did not share with the server it was forked from). Without --retry, a request that gets
// no answer within 60 s is a fault too. Any answer other than 2xx, or 429/503 with Retry-After, is
// a fault.
//
// --retry SECONDS sends again what got a 429, a 503 or no answer (the
// server killed) until that many seconds have passed; --verdicts SECONDS
// then waits that long for every submission that got a 2xx to have its
// verdict, and checks that each has exactly one: it never changes once given.
// --ledger writes one line per accepted submission: its index, id and first
// status. --clients N spreads the submissions over N made-up client
// addresses, named in X-Real-IP as a reverse proxy names them (for a server
// started with --trust-proxy), so that each client's rate limit holds as it
// would for N players. --threads N sends the submissions from N threads,
// each with its own connections and event loop (one by default); the table
// is always fetched from a thread of its own, so that its times are not
// those of a loop busy with a thousand submissions.
//
// A submission's time runs from the moment its connection is opened (the
// client really starts it) to the last byte of its answer. Beside it the
// tool prints where that time went: how long the request waited in this
// tool before its connection was opened, then curl's own split of it
// (connect, the request sent, the first byte of the answer, the last), how
// many were in flight at once at most, and how much CPU this tool and the
// server used meanwhile; a client that is itself the floor shows there.
// Exit status 0 when all held, 1 when not, 2 for a usage mistake.
#include <curl/curl.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

struct Options {
  std::string url;
  std::string demos;
  int submissions = 1000;
  int concurrency = 1000;
  int getConnections = 4;
  std::string cacert;
  double retrySeconds = 0;
  double verdictSeconds = 0;
  long serverPid = 0;
  std::string ledger;
  int clients = 0;
  int threads = 1;
};

int usage(const std::string& why) {
  std::fprintf(stderr,
               "vel-table-load: %s\nusage: vel-table-load --url URL --demos DIR [--submissions N] "
               "[--concurrency N] [--get-connections N] [--cacert FILE] [--retry SECONDS] "
               "[--verdicts SECONDS] [--server-pid PID] [--ledger FILE] [--clients N] "
               "[--threads N]\n",
               why.c_str());
  return 2;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The frames before the first key line of a demo are the title's: a letter
// tapped there does nothing to the world.
constexpr int kTapFrames = 60;
constexpr int kLetters = 26;

// Base demo `j`'s variant: a tap of a letter at a frame from 1 to
// kTapFrames, put after every line of an earlier or the same frame.
std::string variant(const std::string& base, int j) {
  const int frame = 1 + j / kLetters;
  const char letter = static_cast<char>('a' + j % kLetters);
  std::istringstream in(base);
  std::string out;
  std::string line;
  bool inserted = false;
  while (std::getline(in, line)) {
    if (!inserted && !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) != 0) &&
        std::atoll(line.c_str()) > frame) {
      out += std::to_string(frame) + " down " + letter + "\n" + std::to_string(frame) + " up " +
             letter + "\n";
      inserted = true;
    }
    out += line + '\n';
  }
  return out;
}

struct Stats {
  std::vector<double> ms;
  std::map<long, int> statuses;
  int noAnswer = 0;
  int faults = 0;

  void add(long status, double milliseconds) {
    ++statuses[status];
    ms.push_back(milliseconds);
  }
  double percentile(double p) const {
    if (ms.empty()) return 0;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)));
    return sorted[std::min(rank, sorted.size() - 1)];
  }
  void print(const char* what) const {
    std::printf("%s: %zu answers (", what, ms.size());
    bool first = true;
    for (const auto& [status, count] : statuses) {
      std::printf("%s%d x %ld", first ? "" : ", ", count, status);
      first = false;
    }
    std::printf("), %d without an answer; ms p50 %.1f, p90 %.1f, p99 %.1f, max %.1f\n", noAnswer,
                percentile(0.5), percentile(0.9), percentile(0.99),
                ms.empty() ? 0.0 : percentile(1));
  }
};

// One request on its way.
struct Request {
  enum class Kind { Submit, Table, Poll } kind = Kind::Submit;
  int index = 0;  // the submission's, or the polled id's place
  std::string answer;
  std::string retryAfter;
  Clock::time_point added;  // handed to curl
  // Its connection opened: the moment the client really starts it. Not set
  // when curl reuses a connection; the request starts when it is handed over.
  std::optional<Clock::time_point> opened;
  std::optional<Clock::time_point> lastByte;  // the answer's, as read
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
};

size_t keepBody(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<Request*>(user);
  request->answer.append(data, size * count);
  request->lastByte = Clock::now();
  return size * count;
}

size_t keepHeader(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<Request*>(user);
  request->lastByte = Clock::now();  // an answer without a body ends here
  const std::string line(data, size * count);
  constexpr std::string_view kName = "retry-after:";
  if (line.size() > kName.size()) {
    std::string lower = line.substr(0, kName.size());
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == kName) {
      std::string value = line.substr(kName.size());
      value.erase(0, value.find_first_not_of(" \t"));
      value.erase(value.find_last_not_of(" \t\r\n") + 1);
      request->retryAfter = value;
    }
  }
  return size * count;
}

curl_socket_t openSocket(void* user, curlsocktype /*purpose*/, curl_sockaddr* address) {
  auto* request = static_cast<Request*>(user);
  if (!request->opened) request->opened = Clock::now();
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double percentileOf(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
  return values[std::min(rank, values.size() - 1)];
}

// Where one answered submission's time went.
struct Timing {
  long status = 0;
  Clock::time_point opened;
  Clock::time_point lastByte;
  double inTool = 0;     // handed to curl, until its connection opened
  double connect = 0;    // curl: the connection made
  double firstByte = 0;  // curl: the request sent, until the answer's first byte
  double rest = 0;       // curl: the first byte of the answer to the last
};

// CPU time in seconds: this thread's, or a process's (its own threads, not
// the children it forked).
double threadCpuSeconds() {
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  // The name in parentheses may hold spaces: count the fields after it.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::atof(field.c_str());  // utime, stime
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// What the sampler saw of the server's verifier processes.
struct Children {
  std::atomic<int> most{0};
  std::atomic<long> mostKiB{0};
  std::atomic<long> mostPrivateKiB{0};
  std::atomic<long> serverKiB{0};
  std::atomic<bool> stop{false};
};

long statusKiB(const std::string& statusFile, const char* field) {
  std::ifstream in(statusFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return 0;
}

// The children of every thread of a process.
std::vector<long> childrenOf(long pid) {
  std::vector<long> found;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "children");
    long child = 0;
    while (in >> child) found.push_back(child);
  }
  return found;
}

// The server's verifier processes: its children, and those of its launcher
// (a child of its own that forks them) in its place.
std::vector<long> verifiersOf(long server) {
  std::vector<long> found;
  for (const long child : childrenOf(server)) {
    std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "vel-verifiers") {
      const std::vector<long> grandchildren = childrenOf(child);
      found.insert(found.end(), grandchildren.begin(), grandchildren.end());
    } else {
      found.push_back(child);
    }
  }
  return found;
}

// Watches the server's verifier processes: how many run at once and the
// peak resident memory of each (VmHWM).
void sampleChildren(long pid, Children& seen) {
  while (!seen.stop) {
    int now = 0;
    for (const long child : verifiersOf(pid)) {
      ++now;
      const std::string proc = "/proc/" + std::to_string(child);
      const long kib = statusKiB(proc + "/status", "VmHWM:");
      if (kib > seen.mostKiB) seen.mostKiB = kib;
      // What the child holds of its own: its resident pages less those it
      // still shares with the process it was forked from.
      const long own = statusKiB(proc + "/smaps_rollup", "Private_Clean:") +
                       statusKiB(proc + "/smaps_rollup", "Private_Dirty:");
      if (own > seen.mostPrivateKiB) seen.mostPrivateKiB = own;
    }
    if (now > seen.most) seen.most = now;
    const long own = statusKiB("/proc/" + std::to_string(pid) + "/status", "VmHWM:");
    if (own > seen.serverKiB) seen.serverKiB = own;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

struct Submission {
  std::string id;
  long firstStatus = 0;
  std::string verdict;  // accepted or rejected, once seen
  std::string reason;
};

// What every thread of a run shares. Each submission belongs to one thread.
struct Shared {
  const Options& options;
  const std::vector<std::string>& bodies;
  std::vector<Submission>& submissions;
  // 0 while submitting, 1 while waiting for the verdicts, 2 once done.
  std::atomic<int> phase{0};
};

// One thread's requests: its own curl multi handle, its own connections.
class Lane {
 public:
  Lane(Shared& shared, int concurrency)
      : shared_(shared), options_(shared.options), concurrency_(concurrency) {
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS,
                      static_cast<long>(concurrency + options_.getConnections + 16));
  }
  ~Lane() {
    for (auto& [easy, request] : active_) {
      curl_multi_remove_handle(multi_, easy);
      curl_easy_cleanup(easy);
      curl_slist_free_all(request->headers);
    }
    curl_multi_cleanup(multi_);
  }
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  // Sends the submissions at these places, all at once up to the lane's
  // concurrency, and again after a 429, a 503 or no answer while --retry
  // allows.
  void submit(const std::vector<int>& indices, Clock::time_point begun);
  // Asks for the verdict of each of its submissions that got a 2xx.
  void verdicts(const std::vector<int>& indices);
  // Fetches the table over and over until the run is done.
  void tables();

  Stats submitStats;
  Stats tableStats;
  Stats tableWhileVerifying;
  std::vector<Timing> timings;
  std::vector<std::string> faults;
  std::map<std::string, int> reasons;
  double cpuSeconds = 0;  // this lane's thread, while submitting

 private:
  void start(std::unique_ptr<Request> request, const std::string& path);
  void finished(Request& request, CURLcode code, long status);
  void pump();
  void poll(size_t index);

  Shared& shared_;
  const Options& options_;
  int concurrency_;
  CURLM* multi_ = nullptr;
  std::unordered_map<CURL*, std::unique_ptr<Request>> active_;
  // Submissions waiting to be sent again, and when.
  std::multimap<Clock::time_point, int> again_;
  std::deque<size_t> polls_;
  int submitting_ = 0;
  int tables_ = 0;
  int pollsActive_ = 0;
};

void Lane::start(std::unique_ptr<Request> request, const std::string& path) {
  CURL* easy = curl_easy_init();
  request->easy = easy;
  const std::string url = options_.url + path;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keepBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, keepHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, request.get());
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openSocket);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, request.get());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
  if (!options_.cacert.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.cacert.c_str());
  if (request->kind == Request::Kind::Submit) {
    request->headers = curl_slist_append(nullptr, "Content-Type: text/plain");
    request->headers = curl_slist_append(request->headers, "Expect:");
    if (options_.clients > 0) {
      // 10.0.0.0/8 has room for every client this tool can make up.
      const int client = request->index % options_.clients;
      const std::string address = "X-Real-IP: 10." + std::to_string(client >> 16 & 255) + "." +
                                  std::to_string(client >> 8 & 255) + "." +
                                  std::to_string(client & 255);
      request->headers = curl_slist_append(request->headers, address.c_str());
    }
    const std::string& body = shared_.bodies[static_cast<size_t>(request->index)];
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request->headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  request->added = Clock::now();
  curl_multi_add_handle(multi_, easy);
  active_.emplace(easy, std::move(request));
}

void Lane::finished(Request& request, CURLcode code, long status) {
  const bool answered = code == CURLE_OK && status > 0;
  const Clock::time_point from = request.opened.value_or(request.added);
  const double took = ms(request.lastByte.value_or(Clock::now()) - from);
  if (request.kind == Request::Kind::Table) {
    --tables_;
    Stats& stats = shared_.phase.load() == 0 ? tableStats : tableWhileVerifying;
    if (!answered) {
      ++stats.noAnswer;
      if (options_.retrySeconds <= 0) {
        faults.push_back("GET /api/v1/table got no answer: " +
                         std::string(curl_easy_strerror(code)));
      }
    } else {
      stats.add(status, took);
      if (status != 200) faults.push_back("GET /api/v1/table: " + std::to_string(status));
    }
    return;
  }
  if (request.kind == Request::Kind::Poll) {
    --pollsActive_;
    Submission& s = shared_.submissions[static_cast<size_t>(request.index)];
    std::string verdict;
    if (answered && status == 200) {
      const json answer = json::parse(request.answer, nullptr, false);
      if (answer.is_object() && answer.contains("status") && answer["status"].is_string()) {
        verdict = answer["status"].get<std::string>();
        if (verdict == "rejected" && answer.contains("reason") && answer["reason"].is_string()) {
          s.reason = answer["reason"].get<std::string>();
        }
      }
    } else if (answered && status == 404) {
      faults.push_back("submission " + s.id + " was answered " + std::to_string(s.firstStatus) +
                       " but is gone");
      return;
    }
    if (verdict == "accepted" || verdict == "rejected") {
      if (!s.verdict.empty() && s.verdict != verdict) {
        faults.push_back("submission " + s.id + " was " + s.verdict + ", now " + verdict);
      }
      if (s.verdict.empty()) {
        s.verdict = verdict;
        ++reasons[verdict == "accepted" ? "accepted" : "rejected: " + s.reason];
      }
      return;
    }
    polls_.push_back(static_cast<size_t>(request.index));  // not yet: ask again
    return;
  }

  --submitting_;
  const int index = request.index;
  if (!answered) {
    ++submitStats.noAnswer;
    if (options_.retrySeconds > 0) {
      again_.emplace(Clock::now() + std::chrono::milliseconds(250), index);
    } else {
      faults.push_back("POST got no answer: " + std::string(curl_easy_strerror(code)));
    }
    return;
  }
  submitStats.add(status, took);
  // curl's split, in microseconds from its start of the transfer.
  curl_off_t lookup = 0;
  curl_off_t connected = 0;
  curl_off_t pretransfer = 0;
  curl_off_t firstByte = 0;
  curl_off_t total = 0;
  curl_easy_getinfo(request.easy, CURLINFO_NAMELOOKUP_TIME_T, &lookup);
  curl_easy_getinfo(request.easy, CURLINFO_CONNECT_TIME_T, &connected);
  curl_easy_getinfo(request.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  curl_easy_getinfo(request.easy, CURLINFO_STARTTRANSFER_TIME_T, &firstByte);
  curl_easy_getinfo(request.easy, CURLINFO_TOTAL_TIME_T, &total);
  Timing timing;
  timing.status = status;
  timing.opened = from;
  timing.lastByte = request.lastByte.value_or(Clock::now());
  timing.inTool = ms(from - request.added);
  // A reused connection has no connect of its own.
  timing.connect = static_cast<double>(std::max<curl_off_t>(connected - lookup, 0)) / 1000;
  timing.firstByte = static_cast<double>(std::max<curl_off_t>(firstByte - pretransfer, 0)) / 1000;
  timing.rest = static_cast<double>(std::max<curl_off_t>(total - firstByte, 0)) / 1000;
  timings.push_back(timing);
  if (status == 200 || status == 202) {
    const json answer = json::parse(request.answer, nullptr, false);
    if (!answer.is_object() || !answer.contains("id")) {
      faults.push_back("a " + std::to_string(status) + " without an id: " + request.answer);
      return;
    }
    Submission& s = shared_.submissions[static_cast<size_t>(index)];
    const std::string id =
        answer["id"].is_string() ? answer["id"].get<std::string>() : answer["id"].dump();
    if (!s.id.empty() && s.id != id) {
      faults.push_back("the same demo got two ids: " + s.id + " and " + id);
    }
    if (s.id.empty()) {
      s.id = id;
      s.firstStatus = status;
    }
    return;
  }
  if (status == 429 || status == 503) {
    if (request.retryAfter.empty()) {
      faults.push_back(std::to_string(status) + " without Retry-After");
      return;
    }
    if (options_.retrySeconds > 0) {
      const double wait = std::min(std::max(std::atof(request.retryAfter.c_str()), 0.1), 5.0);
      again_.emplace(Clock::now() + std::chrono::milliseconds(static_cast<int>(wait * 1000)),
                     index);
    }
    return;
  }
  faults.push_back("POST answered " + std::to_string(status) + ": " +
                   request.answer.substr(0, 200));
}

void Lane::pump() {
  int running = 0;
  curl_multi_perform(multi_, &running);
  CURLMsg* message = nullptr;
  int left = 0;
  while ((message = curl_multi_info_read(multi_, &left)) != nullptr) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    const auto it = active_.find(easy);
    if (it == active_.end()) continue;
    std::unique_ptr<Request> request = std::move(it->second);
    active_.erase(it);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    finished(*request, result, status);
    curl_multi_remove_handle(multi_, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(request->headers);
  }
  curl_multi_poll(multi_, nullptr, 0, 5, nullptr);
}

void Lane::submit(const std::vector<int>& indices, Clock::time_point begun) {
  const double cpuFrom = threadCpuSeconds();
  std::deque<int> waiting(indices.begin(), indices.end());
  const auto sendNext = [&](int index) {
    auto request = std::make_unique<Request>();
    request->kind = Request::Kind::Submit;
    request->index = index;
    ++submitting_;
    start(std::move(request), "/api/v1/submissions");
  };
  while (!waiting.empty() || submitting_ > 0 || !again_.empty()) {
    while (!waiting.empty() && submitting_ < concurrency_) {
      sendNext(waiting.front());
      waiting.pop_front();
    }
    if (secondsSince(begun) > options_.retrySeconds && submitting_ == 0 && waiting.empty()) {
      break;  // past the time for sending again
    }
    while (!again_.empty() && again_.begin()->first <= Clock::now() && submitting_ < concurrency_) {
      if (secondsSince(begun) <= options_.retrySeconds) sendNext(again_.begin()->second);
      again_.erase(again_.begin());
    }
    pump();
  }
  cpuSeconds = threadCpuSeconds() - cpuFrom;
}

void Lane::poll(size_t index) {
  auto request = std::make_unique<Request>();
  request->kind = Request::Kind::Poll;
  request->index = static_cast<int>(index);
  ++pollsActive_;
  start(std::move(request), "/api/v1/submissions/" + shared_.submissions[index].id);
}

void Lane::verdicts(const std::vector<int>& indices) {
  // Every submission that got a 2xx must reach its verdict, and keep it.
  for (const int i : indices) {
    if (!shared_.submissions[static_cast<size_t>(i)].id.empty()) {
      polls_.push_back(static_cast<size_t>(i));
    }
  }
  const Clock::time_point waitFrom = Clock::now();
  auto lastRound = Clock::now();
  std::set<size_t> seenThisRound;
  while ((!polls_.empty() || pollsActive_ > 0) &&
         secondsSince(waitFrom) < options_.verdictSeconds) {
    // Each one left is asked again at most every 200 ms.
    if (secondsSince(lastRound) > 0.2) {
      seenThisRound.clear();
      lastRound = Clock::now();
    }
    while (!polls_.empty() && pollsActive_ < 16 && seenThisRound.count(polls_.front()) == 0) {
      const size_t i = polls_.front();
      polls_.pop_front();
      seenThisRound.insert(i);
      poll(i);
    }
    pump();
  }
  polls_.clear();
  // Once more for all: a verdict never changes.
  for (const int i : indices) {
    if (!shared_.submissions[static_cast<size_t>(i)].verdict.empty()) {
      polls_.push_back(static_cast<size_t>(i));
    }
  }
  while (!polls_.empty() || pollsActive_ > 0) {
    while (!polls_.empty() && pollsActive_ < 16) {
      const size_t i = polls_.front();
      polls_.pop_front();
      poll(i);
    }
    pump();
  }
  while (!active_.empty()) pump();
}

void Lane::tables() {
  while (shared_.phase.load() < 2) {
    while (tables_ < options_.getConnections) {
      auto request = std::make_unique<Request>();
      request->kind = Request::Kind::Table;
      ++tables_;
      start(std::move(request), "/api/v1/table?limit=100");
    }
    pump();
  }
  while (!active_.empty()) pump();
}

// The most requests in flight at one moment, each from its connection's
// opening to the last byte of its answer.
size_t mostAtOnce(const std::vector<Timing>& timings) {
  std::vector<std::pair<Clock::time_point, int>> events;
  events.reserve(timings.size() * 2);
  for (const Timing& t : timings) {
    events.emplace_back(t.opened, 1);
    events.emplace_back(t.lastByte, -1);
  }
  // An answer that ends as another starts is no longer in flight.
  std::sort(events.begin(), events.end());
  int now = 0;
  int most = 0;
  for (const auto& event : events) {
    now += event.second;
    most = std::max(most, now);
  }
  return static_cast<size_t>(most);
}

void printSplit(const char* what, const std::vector<Timing>& timings) {
  if (timings.empty()) return;
  const auto column = [&](double Timing::*field) {
    std::vector<double> values;
    values.reserve(timings.size());
    for (const Timing& t : timings) values.push_back(t.*field);
    return std::make_pair(percentileOf(values, 0.5), percentileOf(values, 0.99));
  };
  const auto [toolP50, toolP99] = column(&Timing::inTool);
  const auto [connectP50, connectP99] = column(&Timing::connect);
  const auto [firstP50, firstP99] = column(&Timing::firstByte);
  const auto [restP50, restP99] = column(&Timing::rest);
  std::printf(
      "  %s (%zu), ms p50/p99: waiting in this tool %.1f/%.1f; then connect %.1f/%.1f, "
      "request sent to first byte %.1f/%.1f, first byte to last %.1f/%.1f\n",
      what, timings.size(), toolP50, toolP99, connectP50, connectP99, firstP50, firstP99, restP50,
      restP99);
}

class Load {
 public:
  explicit Load(const Options& options) : options_(options) {}
  int run(const std::vector<std::string>& demos);

 private:
  const Options& options_;
};

int Load::run(const std::vector<std::string>& demos) {
  const int n = options_.submissions;
  std::vector<Submission> submissions(static_cast<size_t>(n));
  std::vector<std::string> bodies;
  bodies.reserve(static_cast<size_t>(n));
  const int bases = static_cast<int>(demos.size());
  for (int i = 0; i < n; ++i) {
    bodies.push_back(variant(demos[static_cast<size_t>(i % bases)], i / bases));
  }
  Shared shared{options_, bodies, submissions};

  // The submissions dealt out to the threads in turn, the concurrency
  // shared among them.
  const int threads = std::min(options_.threads, n);
  std::vector<std::vector<int>> share(static_cast<size_t>(threads));
  for (int i = 0; i < n; ++i) share[static_cast<size_t>(i % threads)].push_back(i);
  std::vector<std::unique_ptr<Lane>> lanes;
  lanes.reserve(static_cast<size_t>(threads));
  for (int k = 0; k < threads; ++k) {
    const int concurrency = std::max(1, (options_.concurrency + threads - 1 - k) / threads);
    lanes.push_back(std::make_unique<Lane>(shared, concurrency));
  }
  Lane tableLane(shared, 0);

  Children children;
  std::thread sampler;
  if (options_.serverPid > 0) {
    sampler = std::thread(sampleChildren, options_.serverPid, std::ref(children));
  }
  const double serverCpuFrom = options_.serverPid > 0 ? processCpuSeconds(options_.serverPid) : 0;

  // Every submission at once, up to the concurrency; the table fetched
  // alongside for as long as the run lasts.
  const Clock::time_point begun = Clock::now();
  std::thread tableThread;
  if (options_.getConnections > 0) tableThread = std::thread([&] { tableLane.tables(); });
  {
    std::vector<std::thread> sending;
    sending.reserve(static_cast<size_t>(threads));
    for (int k = 0; k < threads; ++k) {
      sending.emplace_back(
          [&, k] { lanes[static_cast<size_t>(k)]->submit(share[static_cast<size_t>(k)], begun); });
    }
    for (std::thread& thread : sending) thread.join();
  }
  const double submitSeconds = secondsSince(begun);
  const double serverCpu =
      options_.serverPid > 0 ? processCpuSeconds(options_.serverPid) - serverCpuFrom : 0;

  int answered = 0;
  for (const Submission& s : submissions) answered += s.id.empty() ? 0 : 1;
  if (options_.verdictSeconds > 0) {
    shared.phase = 1;
    std::vector<std::thread> polling;
    polling.reserve(static_cast<size_t>(threads));
    for (int k = 0; k < threads; ++k) {
      polling.emplace_back(
          [&, k] { lanes[static_cast<size_t>(k)]->verdicts(share[static_cast<size_t>(k)]); });
    }
    for (std::thread& thread : polling) thread.join();
  }
  shared.phase = 2;
  if (tableThread.joinable()) tableThread.join();
  const double totalSeconds = secondsSince(begun);
  children.stop = true;
  if (sampler.joinable()) sampler.join();

  Stats submitStats;
  std::vector<Timing> timings;
  std::vector<std::string> faults;
  std::map<std::string, int> reasons;
  double toolCpu = 0;
  for (const auto& lane : lanes) {
    submitStats.ms.insert(submitStats.ms.end(), lane->submitStats.ms.begin(),
                          lane->submitStats.ms.end());
    for (const auto& [status, count] : lane->submitStats.statuses) {
      submitStats.statuses[status] += count;
    }
    submitStats.noAnswer += lane->submitStats.noAnswer;
    timings.insert(timings.end(), lane->timings.begin(), lane->timings.end());
    faults.insert(faults.end(), lane->faults.begin(), lane->faults.end());
    for (const auto& [what, count] : lane->reasons) reasons[what] += count;
    toolCpu += lane->cpuSeconds;
  }
  faults.insert(faults.end(), tableLane.faults.begin(), tableLane.faults.end());

  submitStats.print("POST /api/v1/submissions");
  tableLane.tableStats.print("GET /api/v1/table while submitting");
  if (options_.verdictSeconds > 0) {
    tableLane.tableWhileVerifying.print("GET /api/v1/table while verifying");
  }
  std::printf("submissions: %d sent, %d with a 2xx, in %.1f s\n", n, answered, submitSeconds);
  if (!timings.empty()) {
    // Each from its connection's opening to the last byte of its answer.
    Clock::time_point first = timings.front().opened;
    Clock::time_point last = first;
    for (const Timing& t : timings) {
      first = std::min(first, t.opened);
      last = std::max(last, t.opened);
    }
    std::printf(
        "where the time went: %zu in flight at once at most, their connections opened within "
        "%.1f ms; %d sending threads used %.2f s of CPU while submitting",
        mostAtOnce(timings), ms(last - first), threads, toolCpu);
    if (options_.serverPid > 0) std::printf(", the server %.2f s", serverCpu);
    std::printf("\n");
    std::vector<Timing> accepted;
    std::vector<Timing> refused;
    for (const Timing& t : timings) (t.status < 300 ? accepted : refused).push_back(t);
    printSplit("2xx", accepted);
    printSplit("4xx/5xx", refused);
  }
  if (options_.verdictSeconds > 0) {
    int verdicts = 0;
    for (const Submission& s : submissions) verdicts += s.verdict.empty() ? 0 : 1;
    std::printf("verdicts: %d of %d, all in %.1f s after the first submission", verdicts, answered,
                totalSeconds);
    for (const auto& [what, count] : reasons) std::printf("; %d %s", count, what.c_str());
    std::printf("\n");
    for (const Submission& s : submissions) {
      if (!s.id.empty() && s.verdict.empty()) {
        faults.push_back("submission " + s.id + " has no verdict");
      }
    }
  }
  if (options_.serverPid > 0) {
    std::printf(
        "verifier processes at once: at most %d; the largest held %.1f MB (VmHWM, with "
        "the pages it shares with its parent), %.1f MB of its own (private); the server "
        "%.1f MB (VmHWM)\n",
        children.most.load(), static_cast<double>(children.mostKiB.load()) / 1024,
        static_cast<double>(children.mostPrivateKiB.load()) / 1024,
        static_cast<double>(children.serverKiB.load()) / 1024);
  }
  if (!options_.ledger.empty()) {
    std::ofstream ledger(options_.ledger);
    for (size_t i = 0; i < submissions.size(); ++i) {
      const Submission& s = submissions[i];
      if (!s.id.empty()) ledger << i << '\t' << s.id << '\t' << s.firstStatus << '\n';
    }
  }
  for (size_t i = 0; i < faults.size() && i < 20; ++i) {
    std::printf("FAULT: %s\n", faults[i].c_str());
  }
  if (faults.size() > 20) std::printf("FAULT: ... %zu in all\n", faults.size());
  return faults.empty() ? 0 : 1;
}

int run(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage("missing value for " + arg);
    const std::string value = argv[++i];
    const auto number = [&](double low, double high, double& out) {
      char* end = nullptr;
      out = std::strtod(value.c_str(), &end);
      return !value.empty() && *end == '\0' && out >= low && out <= high;
    };
    double n = 0;
    if (arg == "--url") {
      options.url = value;
      while (!options.url.empty() && options.url.back() == '/') options.url.pop_back();
    } else if (arg == "--demos") {
      options.demos = value;
    } else if (arg == "--cacert") {
      options.cacert = value;
    } else if (arg == "--ledger") {
      options.ledger = value;
    } else if (arg == "--submissions" && number(1, 1e6, n)) {
      options.submissions = static_cast<int>(n);
    } else if (arg == "--concurrency" && number(1, 20000, n)) {
      options.concurrency = static_cast<int>(n);
    } else if (arg == "--get-connections" && number(0, 1000, n)) {
      options.getConnections = static_cast<int>(n);
    } else if (arg == "--retry" && number(0, 86400, n)) {
      options.retrySeconds = n;
    } else if (arg == "--verdicts" && number(0, 86400, n)) {
      options.verdictSeconds = n;
    } else if (arg == "--clients" && number(0, 1e6, n)) {
      options.clients = static_cast<int>(n);
    } else if (arg == "--threads" && number(1, 64, n)) {
      options.threads = static_cast<int>(n);
    } else if (arg == "--server-pid" && number(1, 1e9, n)) {
      options.serverPid = static_cast<long>(n);
    } else {
      return usage("unknown option or bad value: " + arg + " " + value);
    }
  }
  if (options.url.empty() || options.demos.empty()) return usage("--url and --demos are needed");

  std::vector<std::string> demos;
  std::error_code error;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(options.demos, error)) {
    if (entry.path().extension() == ".demo") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    demos.push_back(text.str());
  }
  if (demos.empty()) return usage("no .demo file in " + options.demos);
  if (static_cast<size_t>(options.submissions) > demos.size() * kTapFrames * kLetters) {
    return usage("at most " + std::to_string(demos.size() * kTapFrames * kLetters) +
                 " different submissions from " + std::to_string(demos.size()) + " demos");
  }

  // One descriptor per connection: as many as the system lets this process have.
  rlimit files_limit{};
  if (getrlimit(RLIMIT_NOFILE, &files_limit) == 0) {
    files_limit.rlim_cur = files_limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files_limit);
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int status = 0;
  {
    Load load(options);
    status = load.run(demos);
  }
  curl_global_cleanup();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    // Out of memory, or a folder that could not be read.
    std::fprintf(stderr, "vel-table-load: %s\n", error.what());
    return 1;
  }
}
