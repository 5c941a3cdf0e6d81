/*
 * Serves the table over libmicrohttpd. The daemon started in HttpServer::start calls handle for
 * each request. Most requests are answered on that first call through answer and file. A POST to
 * /api/v1/submissions is admitted early, and its body is then gathered into a Request kept in the
 * connection's state pointer across later calls; completed frees that Request when the library
 * finishes. Every reply passes through send, which adds the API's caching and CORS headers, while
 * guarded turns exceptions into problem responses and client names the sender for rate limits.
 */
#include "server/http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include "server/verifiers.h"

namespace vel::table {

namespace {

// Prefix that marks a path as API: such replies get Cache-Control: no-store and the configured
// CORS headers, and an unknown path under it gets a problem 404 rather than a file lookup.
constexpr std::string_view kApi = "/api/v1/";

// What one request keeps between the library's calls while its body arrives.
struct Request {
  // Set only for POST /api/v1/submissions; any other request is answered on its first call, so its
  // later calls only discard data.
  bool submission = false;
  // Set once a reply is queued, so that later calls skip the body instead of answering a second
  // time.
  bool answered = false;
  // Set when the gathered body would pass kMaxBodyBytes; from then on the rest is dropped and the
  // final call answers 413.
  bool tooLarge = false;
  // The submission's bytes so far, never longer than kMaxBodyBytes.
  std::string body;
};

// An absent header comes back as an empty string, so callers cannot tell it from a header sent
// empty.
std::string header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value != nullptr ? value : "";
}

// Monotonic milliseconds for the rate limiter: wall clock changes do not move it, so only the
// difference between two readings means anything.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Builds the library's reply from a Response and queues it. A file reply hands the descriptor to
// the library. A body reply copies the bytes, so the Response may go out of scope once this
// returns. MHD_NO tells the library to close the connection.
MHD_Result send(MHD_Connection* connection, Response response, const HttpOptions& options,
                bool api) {
  MHD_Response* reply = nullptr;
  if (response.file >= 0) {
    reply = MHD_create_response_from_fd64(response.fileSize, response.file);
    // Nothing else owns the descriptor at this point, so a failed creation has to close it here.
    if (reply == nullptr) ::close(response.file);
  } else {
    reply = MHD_create_response_from_buffer(response.body.size(), response.body.data(),
                                            MHD_RESPMEM_MUST_COPY);
  }
  // With no reply the request cannot be answered; MHD_NO makes the library drop the connection.
  if (reply == nullptr) return MHD_NO;
  if (!response.contentType.empty()) {
    MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
  }
  // Notes whether the Response set its own Access-Control-Allow-Origin, as the demo download does
  // with *, so the configured origin is not added as a second one.
  bool allowOrigin = false;
  for (const auto& [name, value] : response.headers) {
    MHD_add_response_header(reply, name.c_str(), value.c_str());
    allowOrigin = allowOrigin || name == "Access-Control-Allow-Origin";
  }
  // For API and /healthz replies, no-store keeps clients and proxies from showing an old status.
  // Expose-Headers lets a script on the allowed origin read Location and Retry-After, which
  // browsers hide from cross-origin scripts otherwise.
  if (api) {
    MHD_add_response_header(reply, "Cache-Control", "no-store");
    if (!options.allowOrigin.empty() && !allowOrigin) {
      MHD_add_response_header(reply, "Access-Control-Allow-Origin", options.allowOrigin.c_str());
      MHD_add_response_header(reply, "Access-Control-Expose-Headers", "Location, Retry-After");
      MHD_add_response_header(reply, "Vary", "Origin");
    }
  }
  MHD_add_response_header(reply, "X-Content-Type-Options", "nosniff");
  // The queued reply holds its own reference, so destroying it right after only drops this
  // function's one; the queue result goes back to the library.
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(response.status), reply);
  MHD_destroy_response(reply);
  return queued;
}

// Runs work and maps its exceptions to problems: a DatabaseError to 503 with Retry-After 10, any
// other std::exception to 500, each logged to stderr. Anything not derived from std::exception
// passes through.
Response guarded(const std::function<Response()>& work) {
  try {
    return work();
  } catch (const DatabaseError& error) {
    std::fprintf(stderr, "vel-table: %s\n", error.what());
    Response response =
        problem(503, "Die Datenbank antwortet gerade nicht, bitte später noch einmal",
                "the database failed");
    response.headers.emplace_back("Retry-After", "10");
    return response;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vel-table: %s\n", error.what());
    return problem(500, "Fehler im Server", "the server failed");
  }
}

// The library calls this once with *state null when the headers are in, and again as body data
// arrives. The Request kept in *state carries what is known between those calls.
MHD_Result handle(void* self, MHD_Connection* connection, const char* url, const char* method,
                  const char* /*version*/, const char* upload, size_t* uploadSize, void** state) {
  auto* server = static_cast<HttpServer*>(self);
  const HttpOptions& options = server->options();
  const std::string path = url;
  const bool api = path.starts_with(kApi);
  auto* request = static_cast<Request*>(*state);
  // First call for this request. A Request is made for every request, not only submissions, so
  // later calls for any request find one and know whether to keep their data.
  if (request == nullptr) {
    request = new Request;
    *state = request;
    // Submissions are judged before their body is read: a missing length, a non-numeric or too
    // large Content-Length, the rate limit or a full queue is answered at once, so such a body is
    // never buffered.
    if (std::strcmp(method, "POST") == 0 && path == "/api/v1/submissions") {
      request->submission = true;
      const std::string length = header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
      const std::string encoding = header(connection, MHD_HTTP_HEADER_TRANSFER_ENCODING);
      std::optional<Response> early;
      // With neither header no body size is known; a chunked body without Content-Length passes
      // here and is limited as it arrives.
      if (length.empty() && encoding.empty()) {
        early = problem(411, "Die Einsendung braucht eine Längenangabe",
                        "send Content-Length or a chunked body");
      } else if (!length.empty() && length.find_first_not_of("0123456789") != std::string::npos) {
        early = problem(400, "Ungültige Anfrage", "Content-Length is not a number");
      } else if (!length.empty() && (length.size() > 12 || std::stoull(length) > kMaxBodyBytes)) {
        early = problem(413, "Die Einsendung ist zu groß",
                        "the body is over " + std::to_string(kMaxBodyBytes) + " bytes");
      } else {
        // admit gives nothing when the client may go on. A status-0 Response stands for that
        // nothing inside guarded, so a database error can still become 503, and the check below
        // resets it so the body gets read.
        early = guarded([&] {
          return server->service()
              .admit(server->client(connection), steadyMs())
              .value_or(Response{0, {}, {}, {}, -1, 0});
        });
        if (early->status == 0) early.reset();
      }
      // Answered before the body arrives; answered stays set, so the body's chunks are then
      // consumed and dropped.
      if (early) {
        request->answered = true;
        return send(connection, std::move(*early), options, true);
      }
      // MHD_YES without a reply asks the library for the body.
      return MHD_YES;
    }
    // Every other method and path is answered on this first call; /healthz replies also get the
    // API headers.
    return send(connection, guarded([&] { return server->answer(method, path, connection); }),
                options, api || path == "/healthz");
  }
  // Later calls for a request that is not a submission, or was already answered: any body data is
  // marked consumed and dropped.
  if (!request->submission || request->answered) {
    *uploadSize = 0;
    return MHD_YES;
  }
  if (*uploadSize > 0) {
    // Counted as it arrives; past the limit the rest is read and dropped, so
    // that the client still hears why.
    if (!request->tooLarge) {
      if (request->body.size() + *uploadSize > kMaxBodyBytes) {
        request->tooLarge = true;
        // Swapping with an empty string releases the buffer's memory, which clear would keep.
        std::string().swap(request->body);
      } else {
        request->body.append(upload, *uploadSize);
      }
    }
    *uploadSize = 0;
    return MHD_YES;
  }
  // *uploadSize is zero, so the body is complete and this call answers.
  request->answered = true;
  if (request->tooLarge) {
    return send(connection,
                problem(413, "Die Einsendung ist zu groß",
                        "the body is over " + std::to_string(kMaxBodyBytes) + " bytes"),
                options, true);
  }
  // The body is checked and stored by the service; 202 means a new submission went in, and only
  // then are the verifiers told through submitted.
  Response response =
      guarded([&] { return server->service().submit(request->body, unixSeconds()); });
  if (response.status == 202) server->submitted();
  return send(connection, std::move(response), options, true);
}

// The library calls this when a request ends, however it ended, and it frees the Request that
// handle made.
void completed(void* /*self*/, MHD_Connection* /*connection*/, void** state,
               MHD_RequestTerminationCode /*code*/) {
  delete static_cast<Request*>(*state);
  *state = nullptr;
}

// Picks the Content-Type from the extension alone, matched case-sensitively; anything unknown gets
// application/octet-stream, which nosniff keeps browsers from reinterpreting.
const char* contentType(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".js" || extension == ".mjs") return "text/javascript; charset=utf-8";
  if (extension == ".css") return "text/css; charset=utf-8";
  if (extension == ".wasm") return "application/wasm";
  if (extension == ".json" || extension == ".webmanifest") return "application/json";
  if (extension == ".png") return "image/png";
  if (extension == ".svg") return "image/svg+xml";
  if (extension == ".ico") return "image/x-icon";
  if (extension == ".txt" || extension == ".demo") return "text/plain; charset=utf-8";
  if (extension == ".gz") return "application/gzip";
  return "application/octet-stream";
}

// Returns the single path segment between prefix and suffix, or nothing. For example,
// after("/api/v1/entries/7/demo", "/api/v1/entries/", "/demo") gives "7", while
// after("/api/v1/entries/7/demo", "/api/v1/entries/") gives nothing, since "7/demo" holds a slash.
std::optional<std::string_view> after(std::string_view path, std::string_view prefix,
                                      std::string_view suffix = {}) {
  if (!path.starts_with(prefix) || !path.ends_with(suffix)) return std::nullopt;
  // Prefix and suffix may overlap in a short path; a path no longer than both together has no
  // middle.
  if (path.size() < prefix.size() + suffix.size()) return std::nullopt;
  const std::string_view middle =
      path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  if (middle.empty() || middle.find('/') != std::string_view::npos) return std::nullopt;
  return middle;
}

// A 405 whose Allow header names the one method that path takes.
Response methodNotAllowed(const char* allow) {
  Response response = problem(405, "Nicht erlaubt", "method not allowed here");
  response.headers.emplace_back("Allow", allow);
  return response;
}

}  // namespace

// Splits at the last colon, so a bracketed IPv6 host keeps its inner colons: "[::1]:8080" gives
// host ::1 and port 8080. The port must be one to five digits and at most 65535; 0 passes and asks
// for any free port.
bool parseListen(const std::string& text, std::string& host, uint16_t& port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  // A bracketed host needs something between the brackets: "[]:80" is refused.
  if (host.front() == '[') {
    if (host.back() != ']' || host.size() < 3) return false;
    host = host.substr(1, host.size() - 2);
  }
  const std::string number = text.substr(colon + 1);
  if (number.empty() || number.size() > 5 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long value = std::stoul(number);
  if (value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

HttpServer::HttpServer(Service& service, HttpOptions options, std::function<void()> submitted)
    : service_(service), options_(std::move(options)), submitted_(std::move(submitted)) {}

HttpServer::~HttpServer() {
  stop();
}

// Resolves the host, then starts the daemon bound to the first address found. The daemon's threads
// call handle with this server as their context, so the server has to outlive the daemon; the
// destructor stops the daemon first.
bool HttpServer::start(std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(options_.port);
  if (const int error = getaddrinfo(options_.host.c_str(), service.c_str(), &hints, &found);
      error != 0) {
    why = "cannot listen on " + options_.host + ": " + gai_strerror(error);
    return false;
  }
  // Frees the resolved list when start returns, whichever way it returns.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
  // The first result decides the family, and an IPv6 address needs MHD_USE_IPv6 for the daemon to
  // accept it.
  if (found->ai_family == AF_INET6) flags |= MHD_USE_IPv6;
  daemon_ = MHD_start_daemon(flags, options_.port, nullptr, nullptr, &handle, this,
                             MHD_OPTION_SOCK_ADDR, found->ai_addr, MHD_OPTION_CONNECTION_LIMIT,
                             options_.maxConnections, MHD_OPTION_CONNECTION_TIMEOUT,
                             options_.timeoutSeconds, MHD_OPTION_THREAD_POOL_SIZE, options_.threads,
                             MHD_OPTION_NOTIFY_COMPLETED, &completed, nullptr, MHD_OPTION_END);
  if (daemon_ == nullptr) {
    why = "cannot listen on " + options_.host + ":" + service +
          " (the port may be in use, or the address not this machine's)";
    return false;
  }
  // Reads the port actually bound, which differs from options_.port when that was 0. If the
  // library cannot say, the requested port is reported.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info != nullptr ? info->port : options_.port;
  return true;
}

// Stopping the daemon waits for its threads, so handle is not running once this returns; a second
// call does nothing.
void HttpServer::stop() {
  if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

// Names the client for rate limiting. With trustProxy, a non-empty X-Real-IP is taken exactly as
// sent.
std::string HttpServer::client(void* connection) const {
  auto* c = static_cast<MHD_Connection*>(connection);
  if (options_.trustProxy) {
    std::string forwarded = header(c, "X-Real-IP");
    if (!forwarded.empty()) return forwarded;
  }
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return "?";
  char text[INET6_ADDRSTRLEN] = "?";
  if (info->client_addr->sa_family == AF_INET) {
    const auto* address = reinterpret_cast<const sockaddr_in*>(info->client_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
  } else if (info->client_addr->sa_family == AF_INET6) {
    // One allowance per /64, as a single host usually holds a whole one.
    in6_addr address = reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr;
    // Zeroes the last 8 bytes: 2001:db8:1:2:a:b:c:d becomes 2001:db8:1:2::, so every address in
    // that /64 shares one bucket.
    std::memset(address.s6_addr + 8, 0, 8);
    inet_ntop(AF_INET6, &address, text, sizeof text);
  }
  // "?" stands for a client whose address is unavailable or of another family.
  return text;
}

// Routes every request except the submission POST. HEAD is treated as GET here. Anything outside
// /api/v1/ and /healthz is looked up as a file.
Response HttpServer::answer(const std::string& method, const std::string& path, void* connection) {
  auto* c = static_cast<MHD_Connection*>(connection);
  const bool get = method == "GET" || method == "HEAD";
  if (path.starts_with(kApi) && method == "OPTIONS") {
    // A preflight: only a page that --allow-origin lets in hears more.
    Response response;
    response.status = 204;
    response.contentType.clear();
    if (!options_.allowOrigin.empty()) {
      response.headers = {{"Access-Control-Allow-Methods", "GET, POST, DELETE"},
                          {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                          {"Access-Control-Max-Age", "600"}};
    }
    return response;
  }
  if (path == "/healthz") return get ? service_.health() : methodNotAllowed("GET");
  // Only methods other than POST get here, since handle takes the POST itself.
  if (path == "/api/v1/submissions") return methodNotAllowed("POST");
  // One segment after the prefix: "/api/v1/submissions/42" gives "42"; parsing it as a number is
  // left to the service.
  if (std::optional<std::string_view> id = after(path, "/api/v1/submissions/")) {
    return get ? service_.submission(*id, unixSeconds()) : methodNotAllowed("GET");
  }
  if (path == "/api/v1/table") {
    if (!get) return methodNotAllowed("GET");
    // A missing limit is passed as an empty string, which the service takes as its default.
    const char* limit = MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, "limit");
    return service_.table(limit != nullptr ? limit : "");
  }
  if (std::optional<std::string_view> id = after(path, "/api/v1/entries/", "/demo")) {
    return get ? service_.demo(*id) : methodNotAllowed("GET");
  }
  if (std::optional<std::string_view> id = after(path, "/api/v1/entries/")) {
    // Any method but DELETE on an entry gets 405 naming DELETE; the entry's /demo subpath is
    // matched above and takes GET.
    if (method != "DELETE") return methodNotAllowed("DELETE");
    return service_.remove(*id, header(c, MHD_HTTP_HEADER_AUTHORIZATION));
  }
  if (path.starts_with(kApi)) return problem(404, "Nicht gefunden", "no such address in the API");
  if (!get) return methodNotAllowed("GET");
  return file(path, method == "HEAD");
}

// Maps the URL to a regular file under the site folder and opens it for the library to send. Every
// refusal is the same 404, so a forbidden path cannot be told from a missing one.
Response HttpServer::file(const std::string& url, bool /*head*/) {
  auto missing = [] { return problem(404, "Nicht gefunden", "no such file"); };
  if (options_.site.empty() || url.empty() || url.front() != '/') return missing();
  // Only plain names below the site's folder: no "..", no hidden files, no
  // way out through a link.
  std::filesystem::path relative;
  size_t start = 1;
  // Splits on '/' and skips empty parts, so "//a///b" becomes a/b. A trailing slash leaves start
  // past url.size() and ends the loop.
  while (start <= url.size()) {
    size_t end = url.find('/', start);
    if (end == std::string::npos) end = url.size();
    const std::string part = url.substr(start, end - start);
    if (!part.empty()) {
      // A leading dot refuses ".", ".." and hidden names alike; backslashes and NUL bytes are
      // refused outright.
      if (part.front() == '.' || part.find('\\') != std::string::npos ||
          part.find('\0') != std::string::npos) {
        return missing();
      }
      relative /= part;
    }
    start = end + 1;
  }
  std::error_code error;
  // Root and target are both resolved through links, so a link leading out of the folder is caught
  // by the component comparison below.
  const std::filesystem::path root = std::filesystem::canonical(options_.site, error);
  if (error) return missing();
  std::filesystem::path wanted = root / relative;
  // A folder serves its index.html. The error from is_directory needs no check, since canonical
  // below fails for anything missing.
  if (std::filesystem::is_directory(wanted, error)) wanted /= "index.html";
  const std::filesystem::path real = std::filesystem::canonical(wanted, error);
  if (error) return missing();
  // real must start with every component of root. Comparing components, not characters, keeps
  // /srv/site2 from passing for /srv/site.
  const auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (rootEnd != root.end()) return missing();
  // O_NOFOLLOW refuses a link put in place of the file after canonical resolved it.
  const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return missing();
  struct stat info {};
  // Only regular files are served, so a device or fifo is refused, and st_size gives the length
  // sent.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return missing();
  }
  Response response;
  response.contentType = contentType(real);
  // The service worker decides which build the page runs: browsers are to
  // ask for it anew rather than keep an old one.
  if (real.filename() == "sw.js") response.headers.emplace_back("Cache-Control", "no-cache");
  // The descriptor now belongs to the Response; send hands it to the library or closes it.
  response.file = fd;
  response.fileSize = static_cast<uint64_t>(info.st_size);
  return response;
}

}  // namespace vel::table
