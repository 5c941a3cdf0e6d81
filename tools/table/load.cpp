// vel-table-load: puts a running vel-table under load and measures it.
//
//   vel-table-load --url URL --demos DIR [--submissions N] [--concurrency N]
//                  [--get-connections N] [--cacert FILE] [--retry SECONDS]
//                  [--verdicts SECONDS] [--server-pid PID] [--ledger FILE]
//                  [--clients N]
//
// Every submission is a different game: the table demos in DIR (made by
// vel-make-table-game), each with a tap of a letter key added before the
// play begins, which the game ignores outside the name entry; so the demo,
// its play and its checksum stay those of a real game while no two
// submissions are the same play. All submissions are sent at once over up
// to --concurrency connections, while --get-connections fetch the table
// over and over. Printed: the answers by status, the time to each answer
// (p50, p99, max) for the submissions and the table, and with --server-pid
// the most verifier processes seen at once and the most memory one of them
// held (all it had resident, and what it did not share with the server it
// was forked from). Without --retry, a request that gets no answer within
// 60 s is a fault too. Any answer other than 2xx, or 429/503 with Retry-After, is a fault.
//
// --retry SECONDS sends again what got a 429, a 503 or no answer (the
// server killed) until that many seconds have passed; --verdicts SECONDS
// then waits that long for every submission that got a 2xx to have its
// verdict, and checks that each has exactly one: it never changes once given.
// --ledger writes one line per accepted submission: its index, id and first
// status. --clients N spreads the submissions over N made-up client
// addresses, named in X-Real-IP as a reverse proxy names them (for a server
// started with --trust-proxy), so that each client's rate limit holds as it
// would for N players. Exit status 0 when all held, 1 when not, 2 for a usage mistake.
#include <curl/curl.h>
#include <dirent.h>
#include <sys/resource.h>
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
#include <set>
#include <sstream>
#include <string>
#include <thread>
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
};

int usage(const std::string& why) {
  std::fprintf(stderr,
               "vel-table-load: %s\nusage: vel-table-load --url URL --demos DIR [--submissions N] "
               "[--concurrency N] [--get-connections N] [--cacert FILE] [--retry SECONDS] "
               "[--verdicts SECONDS] [--server-pid PID] [--ledger FILE] [--clients N]\n",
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
  std::string body;
  std::string answer;
  std::string retryAfter;
  Clock::time_point started;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
};

size_t keepBody(char* data, size_t size, size_t count, void* user) {
  static_cast<Request*>(user)->answer.append(data, size * count);
  return size * count;
}

size_t keepHeader(char* data, size_t size, size_t count, void* user) {
  const std::string line(data, size * count);
  constexpr std::string_view kName = "retry-after:";
  if (line.size() > kName.size()) {
    std::string lower = line.substr(0, kName.size());
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == kName) {
      std::string value = line.substr(kName.size());
      value.erase(0, value.find_first_not_of(" \t"));
      value.erase(value.find_last_not_of(" \t\r\n") + 1);
      static_cast<Request*>(user)->retryAfter = value;
    }
  }
  return size * count;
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

// Watches the children of every thread of the server: how many run at once
// and the peak resident memory of each (VmHWM).
void sampleChildren(long pid, Children& seen) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  while (!seen.stop) {
    int now = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
      std::ifstream in(task.path() / "children");
      long child = 0;
      while (in >> child) {
        ++now;
        const std::string proc = "/proc/" + std::to_string(child);
        const long kib = statusKiB(proc + "/status", "VmHWM:");
        if (kib > seen.mostKiB) seen.mostKiB = kib;
        // What the child holds of its own: its resident pages less those it
        // still shares with the server it was forked from.
        const long own = statusKiB(proc + "/smaps_rollup", "Private_Clean:") +
                         statusKiB(proc + "/smaps_rollup", "Private_Dirty:");
        if (own > seen.mostPrivateKiB) seen.mostPrivateKiB = own;
      }
    }
    if (now > seen.most) seen.most = now;
    const long own = statusKiB("/proc/" + std::to_string(pid) + "/status", "VmHWM:");
    if (own > seen.serverKiB) seen.serverKiB = own;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class Load {
 public:
  explicit Load(const Options& options) : options_(options) {
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS,
                      static_cast<long>(options.concurrency + options.getConnections + 16));
  }
  ~Load() { curl_multi_cleanup(multi_); }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

  int run(const std::vector<std::string>& demos);

 private:
  struct Submission {
    std::string id;
    long firstStatus = 0;
    std::string verdict;  // accepted or rejected, once seen
    std::string reason;
  };

  void start(std::unique_ptr<Request> request, const std::string& path);
  void finished(Request& request, CURLcode code, long status);
  void pump();

  const Options& options_;
  CURLM* multi_ = nullptr;
  std::vector<std::unique_ptr<Request>> active_;
  std::vector<std::string> bodies_;
  std::vector<Submission> submissions_;
  // Submissions waiting to be sent again, and when.
  std::multimap<Clock::time_point, int> again_;
  std::deque<size_t> polls_;
  bool fetchTable_ = false;
  bool polling_ = false;
  int submitting_ = 0;
  int tables_ = 0;
  int polls_active_ = 0;
  Clock::time_point begun_;
  Stats submitStats_;
  Stats tableStats_;
  Stats tableWhileVerifying_;
  std::vector<std::string> faults_;
  std::map<std::string, int> reasons_;
};

void Load::start(std::unique_ptr<Request> request, const std::string& path) {
  CURL* easy = curl_easy_init();
  request->easy = easy;
  request->started = Clock::now();
  const std::string url = options_.url + path;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keepBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, keepHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, request.get());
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
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request->headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request->body.size()));
  }
  curl_multi_add_handle(multi_, easy);
  active_.push_back(std::move(request));
}

void Load::finished(Request& request, CURLcode code, long status) {
  const double ms = secondsSince(request.started) * 1000;
  const bool answered = code == CURLE_OK && status > 0;
  if (request.kind == Request::Kind::Table) {
    --tables_;
    Stats& stats = polling_ ? tableWhileVerifying_ : tableStats_;
    if (!answered) {
      ++stats.noAnswer;
      if (options_.retrySeconds <= 0) {
        faults_.push_back("GET /api/v1/table got no answer: " +
                          std::string(curl_easy_strerror(code)));
      }
    } else {
      stats.add(status, ms);
      if (status != 200) faults_.push_back("GET /api/v1/table: " + std::to_string(status));
    }
    return;
  }
  if (request.kind == Request::Kind::Poll) {
    --polls_active_;
    Submission& s = submissions_[static_cast<size_t>(request.index)];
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
      faults_.push_back("submission " + s.id + " was answered " + std::to_string(s.firstStatus) +
                        " but is gone");
      return;
    }
    if (verdict == "accepted" || verdict == "rejected") {
      if (!s.verdict.empty() && s.verdict != verdict) {
        faults_.push_back("submission " + s.id + " was " + s.verdict + ", now " + verdict);
      }
      if (s.verdict.empty()) {
        s.verdict = verdict;
        ++reasons_[verdict == "accepted" ? "accepted" : "rejected: " + s.reason];
      }
      return;
    }
    polls_.push_back(static_cast<size_t>(request.index));  // not yet: ask again
    return;
  }

  --submitting_;
  const int index = request.index;
  if (!answered) {
    ++submitStats_.noAnswer;
    if (options_.retrySeconds > 0) {
      again_.emplace(Clock::now() + std::chrono::milliseconds(250), index);
    } else {
      faults_.push_back("POST got no answer: " + std::string(curl_easy_strerror(code)));
    }
    return;
  }
  submitStats_.add(status, ms);
  if (status == 200 || status == 202) {
    const json answer = json::parse(request.answer, nullptr, false);
    if (!answer.is_object() || !answer.contains("id")) {
      faults_.push_back("a " + std::to_string(status) + " without an id: " + request.answer);
      return;
    }
    Submission& s = submissions_[static_cast<size_t>(index)];
    const std::string id =
        answer["id"].is_string() ? answer["id"].get<std::string>() : answer["id"].dump();
    if (!s.id.empty() && s.id != id) {
      faults_.push_back("the same demo got two ids: " + s.id + " and " + id);
    }
    if (s.id.empty()) {
      s.id = id;
      s.firstStatus = status;
    }
    return;
  }
  if (status == 429 || status == 503) {
    if (request.retryAfter.empty()) {
      faults_.push_back(std::to_string(status) + " without Retry-After");
      return;
    }
    if (options_.retrySeconds > 0) {
      const double wait = std::min(std::max(std::atof(request.retryAfter.c_str()), 0.1), 5.0);
      again_.emplace(Clock::now() + std::chrono::milliseconds(static_cast<int>(wait * 1000)),
                     index);
    }
    return;
  }
  faults_.push_back("POST answered " + std::to_string(status) + ": " +
                    request.answer.substr(0, 200));
}

void Load::pump() {
  int running = 0;
  curl_multi_perform(multi_, &running);
  CURLMsg* message = nullptr;
  int left = 0;
  while ((message = curl_multi_info_read(multi_, &left)) != nullptr) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    Request* request = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &request);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    finished(*request, message->data.result, status);
    curl_multi_remove_handle(multi_, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(request->headers);
    active_.erase(std::find_if(active_.begin(), active_.end(),
                               [&](const auto& r) { return r.get() == request; }));
  }
  while (fetchTable_ && tables_ < options_.getConnections) {
    auto request = std::make_unique<Request>();
    request->kind = Request::Kind::Table;
    ++tables_;
    start(std::move(request), "/api/v1/table?limit=100");
  }
  curl_multi_poll(multi_, nullptr, 0, 5, nullptr);
}

int Load::run(const std::vector<std::string>& demos) {
  const int n = options_.submissions;
  submissions_.resize(static_cast<size_t>(n));
  bodies_.reserve(static_cast<size_t>(n));
  const int bases = static_cast<int>(demos.size());
  for (int i = 0; i < n; ++i) {
    bodies_.push_back(variant(demos[static_cast<size_t>(i % bases)], i / bases));
  }

  Children children;
  std::thread sampler;
  if (options_.serverPid > 0) {
    sampler = std::thread(sampleChildren, options_.serverPid, std::ref(children));
  }

  // Every submission at once, up to the concurrency; the table fetched
  // alongside for as long as submissions are on their way.
  begun_ = Clock::now();
  fetchTable_ = options_.getConnections > 0;
  std::deque<int> waiting;
  for (int i = 0; i < n; ++i) waiting.push_back(i);
  const auto sendNext = [&](int index) {
    auto request = std::make_unique<Request>();
    request->kind = Request::Kind::Submit;
    request->index = index;
    request->body = bodies_[static_cast<size_t>(index)];
    ++submitting_;
    start(std::move(request), "/api/v1/submissions");
  };
  while (!waiting.empty() || submitting_ > 0 || !again_.empty()) {
    while (!waiting.empty() && submitting_ < options_.concurrency) {
      sendNext(waiting.front());
      waiting.pop_front();
    }
    if (secondsSince(begun_) > options_.retrySeconds && submitting_ == 0 && waiting.empty()) {
      break;  // past the time for sending again
    }
    while (!again_.empty() && again_.begin()->first <= Clock::now() &&
           submitting_ < options_.concurrency) {
      if (secondsSince(begun_) <= options_.retrySeconds) sendNext(again_.begin()->second);
      again_.erase(again_.begin());
    }
    pump();
  }
  const double submitSeconds = secondsSince(begun_);

  int answered = 0;
  for (const Submission& s : submissions_) answered += s.id.empty() ? 0 : 1;
  if (options_.verdictSeconds > 0) {
    // Every submission that got a 2xx must reach its verdict, and keep it.
    polling_ = true;
    for (size_t i = 0; i < submissions_.size(); ++i) {
      if (!submissions_[i].id.empty()) polls_.push_back(i);
    }
    const Clock::time_point waitFrom = Clock::now();
    auto lastRound = Clock::now();
    std::set<size_t> seenThisRound;
    while ((!polls_.empty() || polls_active_ > 0) &&
           secondsSince(waitFrom) < options_.verdictSeconds) {
      // Each one left is asked again at most every 200 ms.
      if (secondsSince(lastRound) > 0.2) {
        seenThisRound.clear();
        lastRound = Clock::now();
      }
      while (!polls_.empty() && polls_active_ < 16 && seenThisRound.count(polls_.front()) == 0) {
        const size_t i = polls_.front();
        polls_.pop_front();
        seenThisRound.insert(i);
        auto request = std::make_unique<Request>();
        request->kind = Request::Kind::Poll;
        request->index = static_cast<int>(i);
        ++polls_active_;
        start(std::move(request), "/api/v1/submissions/" + submissions_[i].id);
      }
      pump();
    }
    // Once more for all: a verdict never changes.
    for (size_t i = 0; i < submissions_.size(); ++i) {
      if (!submissions_[i].verdict.empty()) polls_.push_back(i);
    }
    while (!polls_.empty() || polls_active_ > 0) {
      while (!polls_.empty() && polls_active_ < 16) {
        const size_t i = polls_.front();
        polls_.pop_front();
        auto request = std::make_unique<Request>();
        request->kind = Request::Kind::Poll;
        request->index = static_cast<int>(i);
        ++polls_active_;
        start(std::move(request), "/api/v1/submissions/" + submissions_[i].id);
      }
      pump();
    }
  }
  fetchTable_ = false;
  while (!active_.empty()) pump();
  const double totalSeconds = secondsSince(begun_);
  children.stop = true;
  if (sampler.joinable()) sampler.join();

  submitStats_.print("POST /api/v1/submissions");
  tableStats_.print("GET /api/v1/table while submitting");
  if (options_.verdictSeconds > 0) tableWhileVerifying_.print("GET /api/v1/table while verifying");
  std::printf("submissions: %d sent, %d with a 2xx, in %.1f s\n", n, answered, submitSeconds);
  if (options_.verdictSeconds > 0) {
    int verdicts = 0;
    for (const Submission& s : submissions_) verdicts += s.verdict.empty() ? 0 : 1;
    std::printf("verdicts: %d of %d, all in %.1f s after the first submission", verdicts, answered,
                totalSeconds);
    for (const auto& [what, count] : reasons_) std::printf("; %d %s", count, what.c_str());
    std::printf("\n");
    for (const Submission& s : submissions_) {
      if (!s.id.empty() && s.verdict.empty()) {
        faults_.push_back("submission " + s.id + " has no verdict");
      }
    }
  }
  if (options_.serverPid > 0) {
    std::printf(
        "verifier processes at once: at most %d; the largest held %.1f MB (VmHWM, with "
        "the pages it shares with the server), %.1f MB of its own (private); the server "
        "%.1f MB (VmHWM)\n",
        children.most.load(), static_cast<double>(children.mostKiB.load()) / 1024,
        static_cast<double>(children.mostPrivateKiB.load()) / 1024,
        static_cast<double>(children.serverKiB.load()) / 1024);
  }
  if (!options_.ledger.empty()) {
    std::ofstream ledger(options_.ledger);
    for (size_t i = 0; i < submissions_.size(); ++i) {
      const Submission& s = submissions_[i];
      if (!s.id.empty()) ledger << i << '\t' << s.id << '\t' << s.firstStatus << '\n';
    }
  }
  for (size_t i = 0; i < faults_.size() && i < 20; ++i) {
    std::printf("FAULT: %s\n", faults_[i].c_str());
  }
  if (faults_.size() > 20) std::printf("FAULT: ... %zu in all\n", faults_.size());
  return faults_.empty() ? 0 : 1;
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
