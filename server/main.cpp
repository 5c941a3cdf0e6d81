// vel-table: the proven highscore table. Every entry is a game the server
// has replayed itself, with the game's own code.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "server/http.h"
#include "server/service.h"
#include "server/store.h"
#include "server/verifiers.h"
#include "server/verify.h"

namespace {

using namespace vel::table;

// Printed by --help. When a default changes in main or HttpOptions, its line here has to change
// with it.
constexpr const char* kUsage = R"(Usage: vel-table [OPTION]...
The proven highscore table: every submitted demo is replayed by the server
before it counts, and the table shows what the replayed game produced.

  --listen HOST:PORT   where to answer (default 127.0.0.1:8080; [::1]:8080 for IPv6)
  --db sqlite:PATH     the table in a SQLite file (default: table.sqlite in the
                       player's data folder, ~/.local/share/vel/)
  --db postgresql://USER@HOST/DB
                       the table in PostgreSQL, shared by several servers; give
                       the password in ~/.pgpass or PGPASSWORD, not in the URL
  --workers N          verifiers replaying demos at once (default: one per core;
                       0 on a server that only takes submissions for others
                       on the same PostgreSQL to verify)
  --allow-origin ORIGIN
                       let a page from ORIGIN (https://example.org, or *) call
                       the API from the browser (CORS)
  --reverify           replay every stored entry with this build, name each
                       whose name or score would change, and exit (status 1
                       when one would)
  --site DIR           the page's files, served at / (default: none)
  --max-queue N        demos waiting for a verifier before submissions are
                       refused with 503 (default 1000)
  --rate-limit N       submissions per client and minute (default 30; 0: none)
  --lease SECONDS      how long a verifier holds a job before another may take
                       it (default 300)
  --max-connections N  connections served at once (default 1000)
  --max-intake N       submissions taken in at once (their bodies arriving,
                       checked, stored); one more is refused at once with 503
                       and Retry-After: 1, before its body is read (default
                       128: about 65 ms of work for two cores)
  --client-timeout SECONDS
                       drop a connection silent this long (default 15)
  --trust-proxy        behind a reverse proxy on this machine: rate limits
                       count the client the proxy names in X-Real-IP
  --help               show this and exit
  --version            show the version and exit
)";

// The player's data folder, by the same rules the game follows for its saves:
// $XDG_DATA_HOME/vel when that is absolute, ~/.local/share/vel otherwise.
std::filesystem::path dataFolder() {
  // Only absolute values count: a relative XDG_DATA_HOME falls back to HOME. Without an absolute
  // HOME the result is empty, which main reports as having nowhere to keep the table.
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  std::filesystem::path folder = base / "vel";
  std::filesystem::path level;
  // Creates each level from the root down with mode 0700. Failures such as an existing folder are
  // ignored, and a missing final folder shows up when the database is opened.
  for (const std::filesystem::path& part : folder) {
    level /= part;
    ::mkdir(level.c_str(), 0700);
  }
  return folder;
}

// Accepts plain decimal digits only, with no sign or spaces, and at most 9 of them so stol cannot
// overflow. For example, "0300" gives 300, while "-1" and "1e3" are refused. out is written even
// when the range check then fails.
bool number(const std::string& text, long min, long max, long& out) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  out = std::stol(text);
  return out >= min && out <= max;
}

// Exit status 2 marks a usage error, apart from the 1 used for failures at run time.
int usageError(const std::string& message) {
  std::cerr << "vel-table: " << message << "\nTry 'vel-table --help'.\n";
  return 2;
}

// Replays every accepted entry; prints each whose name or score this build
// would give differently.
int reverify(Store& store, int workers) {
  // Reads every accepted demo up front, then the threads take indexes from a shared counter. Each
  // thread writes only the slots it took in changes, so no lock is needed, and the slots are
  // printed afterwards in the store's order.
  const std::vector<StoredDemo> demos = store.acceptedDemos();
  std::vector<std::string> changes(demos.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) {
    threads.emplace_back([&] {
      // next++ gives each index to exactly one thread; a thread stops at the first index past the
      // end.
      for (size_t k = next++; k < demos.size(); k = next++) {
        const StoredDemo& demo = demos[k];
        // Replays with default limits and no launcher; a rejection, or a different name or score,
        // is recorded.
        const Verdict verdict = verifyStored(demo.demo, VerifyLimits{});
        const std::string was = "entry " + std::to_string(demo.id) + " (" + demo.name + ", " +
                                std::to_string(demo.score) + ")";
        if (!verdict.accepted) {
          changes[k] = was + ": now rejected: " + verdict.detail;
        } else if (verdict.name != demo.name || verdict.score != demo.score) {
          changes[k] = was + ": now " + verdict.name + ", " + std::to_string(verdict.score);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  size_t changed = 0;
  for (const std::string& change : changes) {
    if (change.empty()) continue;
    std::cout << change << '\n';
    ++changed;
  }
  std::cout << demos.size() << " entries replayed, " << changed << " would change\n";
  // Exit 1 when any entry would change, so a script can tell the two outcomes apart.
  return changed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  HttpOptions http;
  ServiceOptions serviceOptions;
  std::string db;
  // hardware_concurrency may give 0 when it cannot tell; at least one verifier is started then.
  long workers = std::max(1U, std::thread::hardware_concurrency());
  long lease = 300;
  bool reverifyOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Takes the next argument as the option's value and moves i past it; false when the option is
    // the last argument.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    long n = 0;
    if (option == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (option == "--version") {
      std::cout << "vel-table " << VEL_VERSION << '\n';
      return 0;
    } else if (option == "--listen") {
      if (!value(text) || !parseListen(text, http.host, http.port)) {
        return usageError("--listen needs HOST:PORT");
      }
    } else if (option == "--db") {
      // Only the form is checked here; the address is parsed again after all options are read.
      if (!value(db) || !parseDatabaseAddress(db)) {
        return usageError("--db needs sqlite:PATH or postgresql://...");
      }
    } else if (option == "--workers") {
      if (!value(text) || !number(text, 0, 256, workers)) {
        return usageError("--workers needs a number from 0 to 256");
      }
    } else if (option == "--allow-origin") {
      // An origin holding CR or LF would be sent inside a header value, so it is refused.
      if (!value(http.allowOrigin) || http.allowOrigin.empty() ||
          http.allowOrigin.find_first_of("\r\n") != std::string::npos) {
        return usageError("--allow-origin needs an origin, such as https://example.org");
      }
    } else if (option == "--reverify") {
      reverifyOnly = true;
    } else if (option == "--site") {
      if (!value(text)) return usageError("--site needs a folder");
      http.site = text;
    } else if (option == "--max-queue") {
      if (!value(text) || !number(text, 1, 10000000, n)) {
        return usageError("--max-queue needs a number");
      }
      serviceOptions.maxQueue = n;
    } else if (option == "--rate-limit") {
      if (!value(text) || !number(text, 0, 1000000, n)) {
        return usageError("--rate-limit needs a number");
      }
      serviceOptions.ratePerMinute = static_cast<int>(n);
    } else if (option == "--lease") {
      if (!value(text) || !number(text, 1, 86400, lease)) {
        return usageError("--lease needs a number of seconds");
      }
    } else if (option == "--max-connections") {
      if (!value(text) || !number(text, 1, 100000, n)) {
        return usageError("--max-connections needs a number");
      }
      http.maxConnections = static_cast<unsigned>(n);
    } else if (option == "--max-intake") {
      if (!value(text) || !number(text, 1, 100000, n)) {
        return usageError("--max-intake needs a number from 1 to 100000");
      }
      http.maxPendingSubmissions = static_cast<unsigned>(n);
    } else if (option == "--client-timeout") {
      if (!value(text) || !number(text, 1, 3600, n)) {
        return usageError("--client-timeout needs a number of seconds");
      }
      http.timeoutSeconds = static_cast<unsigned>(n);
    } else if (option == "--trust-proxy") {
      http.trustProxy = true;
    } else {
      return usageError("unknown option " + option);
    }
  }
  // Checked before anything starts, so a mistyped folder fails now instead of answering 404 for
  // every page file.
  if (!http.site.empty() && !std::filesystem::is_directory(http.site)) {
    std::cerr << "vel-table: the page's folder " << http.site << " is not there\n";
    return 1;
  }
  if (db.empty()) {
    const std::filesystem::path folder = dataFolder();
    if (folder.empty()) {
      std::cerr << "vel-table: no home folder to keep the table in; give --db sqlite:PATH\n";
      return 1;
    }
    db = "sqlite:" + (folder / "table.sqlite").string();
  }
  // Dereferenced without a check: a --db value passed the same parse above, and the default is
  // built as sqlite:PATH.
  const DatabaseAddress address = *parseDatabaseAddress(db);
  serviceOptions.build = VEL_TABLE_BUILD;

  // With SIGPIPE ignored, a write to a closed connection fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  // Ctrl+C and systemd's stop are awaited by the main thread alone: blocked
  // here, before any thread starts, so every thread inherits the block.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // One descriptor per connection: allow as many as the system lets us.
  rlimit files{};
  // Raises only the soft limit, up to the hard one; a failure is ignored and the server runs with
  // what it has.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Before any thread, and before the database is opened, so that it holds
  // nothing of the server's.
  std::unique_ptr<VerifierLauncher> launcher;
  if (!reverifyOnly && workers > 0) {
    // A failed start leaves launcher null, and verifyStored then replays through verifyInChild.
    launcher = VerifierLauncher::start(static_cast<int>(workers));
    if (!launcher) std::cerr << "vel-table: no launcher for the verifiers; the server forks them\n";
  }

  std::unique_ptr<Store> store;
  try {
    store = std::make_unique<Store>(address, static_cast<int>(workers) + 8);
    store->migrate();
    // --reverify ends here with its own status, using at least one thread even with --workers 0.
    if (reverifyOnly) return reverify(*store, std::max(1, static_cast<int>(workers)));
  } catch (const DatabaseError& error) {
    std::cerr << "vel-table: " << error.what() << '\n';
    return 1;
  }

  Service service(*store, serviceOptions);
  // The replay function captures launcher by reference; it lives in main until after
  // verifiers.stop.
  Verifiers verifiers(
      *store,
      [&launcher](const std::string& demo, int worker) {
        return verifyStored(demo, VerifyLimits{}, launcher.get(), worker);
      },
      serviceOptions.build, lease);
  // The server's submitted callback wakes the verifiers, so a newly queued demo is taken without
  // waiting.
  HttpServer server(service, http, [&verifiers] { verifiers.wake(); });
  std::string why;
  if (!server.start(why)) {
    std::cerr << "vel-table: " << why << '\n';
    return 1;
  }
  // On SQLite the queue lives within this one process: a lease left by a
  // server that was killed holds nothing. (Only once the port is ours, so
  // that a second server started by mistake takes no job from the first.)
  try {
    if (store->dialect() == Dialect::kSqlite) store->releaseAll();
  } catch (const DatabaseError& error) {
    std::cerr << "vel-table: " << error.what() << '\n';
    return 1;
  }
  // Verifiers start only once the port is bound and stale leases are released.
  verifiers.start(static_cast<int>(workers));
  const std::string host =
      http.host.find(':') != std::string::npos ? "[" + http.host + "]" : http.host;
  std::cout << "vel-table: serving http://" << host << ':' << server.port() << "/ ("
            << describeDatabase(address) << ", " << workers
            << (workers == 1 ? " verifier" : " verifiers")
            << (http.site.empty() ? ", no page" : ", the page from " + http.site.string()) << ")"
            << std::endl;
  int received = 0;
  // The main thread sleeps here until SIGINT or SIGTERM; the block set before any thread started
  // leaves sigwait as their only receiver.
  sigwait(&stopSignals, &received);
  std::cout << "vel-table: stopping" << std::endl;
  // The submissions on their way to the disk are stored and answered first.
  service.stop();
  // The server stops before the verifiers: once the daemon's threads are joined, no handler can
  // call verifiers.wake any more.
  server.stop();
  verifiers.stop();
  return 0;
}
