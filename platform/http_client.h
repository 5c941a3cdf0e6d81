// One HTTP request to a highscore table, over the system's own client: libcurl
// on Linux, WinHTTP on Windows. Blocking; a caller that must keep a window
// alive runs it on a thread of its own.
#pragma once
#include <string>

namespace vel {

struct HttpRequest {
  std::string method = "GET";  // GET or POST
  std::string url;             // http:// or https:// only
  std::string body;            // sent as contentType with a POST
  std::string contentType = "text/plain; charset=utf-8";
  int timeoutSeconds = 20;
};

struct HttpReply {
  // 0 when no answer came (no connection, a timeout, a refused address);
  // `error` then says why, in English.
  int status = 0;
  std::string error;
  std::string contentType;
  std::string location;
  std::string body;
};

// Answers longer than this are cut off and count as no answer: a table's
// replies are a few kilobytes.
inline constexpr size_t kMaxHttpReplyBytes = 1 << 20;

// Whether TEXT names a web address this client will ask: http:// or https://
// followed by a host, with no blanks or control characters.
bool isWebAddress(const std::string& text);

HttpReply httpSend(const HttpRequest& request);

}  // namespace vel
