// The table over HTTP (libmicrohttpd): the API under /api/v1/, /healthz, and
// the page's files from a folder. A submission's body is counted as it
// arrives and never held past the limit; slow clients are timed out and the
// number of connections is bounded by the library.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "server/service.h"

struct MHD_Daemon;

namespace vel::table {

struct HttpOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 8080;        // 0: any free port
  std::filesystem::path site;  // the page's files; empty: no page
  std::string allowOrigin;     // CORS for the API; empty: none
  unsigned maxConnections = 1000;
  unsigned timeoutSeconds = 15;  // of silence, before a connection is dropped
  unsigned threads = 4;
  // Submissions taken in at once (their bodies arriving, being checked or
  // stored): past this a submission is refused at once with 503 and
  // Retry-After, before its body is read, rather than answered late.
  unsigned maxPendingSubmissions = 128;
  // Behind a reverse proxy on this machine: the client is the one the proxy
  // names in X-Real-IP, not the proxy itself.
  bool trustProxy = false;
};

// Splits "HOST:PORT" ("[::1]:8080" for IPv6); false when it is not one.
bool parseListen(const std::string& text, std::string& host, uint16_t& port);

class HttpServer {
 public:
  HttpServer(Service& service, HttpOptions options, std::function<void()> submitted);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts serving; false with the reason.
  bool start(std::string& why);
  void stop();
  // The port bound (the one chosen when asked for 0).
  uint16_t port() const { return port_; }

  // Called by the library's threads.
  Response answer(const std::string& method, const std::string& url, void* connection);
  Response file(const std::string& url, bool head);
  std::string client(void* connection) const;
  const HttpOptions& options() const { return options_; }
  Service& service() { return service_; }
  void submitted() { submitted_(); }
  // Counts a submission taken in; false, counting nothing, when there are
  // too many already.
  bool takeIn();
  void done() { --pending_; }

 private:
  Service& service_;
  HttpOptions options_;
  std::function<void()> submitted_;
  MHD_Daemon* daemon_ = nullptr;
  uint16_t port_ = 0;
  std::atomic<unsigned> pending_{0};
};

}  // namespace vel::table
