// The HTTP client on libcurl.
#include <curl/curl.h>

#include <mutex>

#include "platform/http_client.h"

namespace vel {
namespace {

// The body is kept as it comes. Once it would pass kMaxHttpReplyBytes, returning 0 ends the
// transfer with an error, and httpSend then clears the body.
size_t keepBody(char* data, size_t size, size_t count, void* user) {
  auto* reply = static_cast<HttpReply*>(user);
  const size_t bytes = size * count;
  // Returning less than was given makes libcurl end the transfer.
  if (reply->body.size() + bytes > kMaxHttpReplyBytes) return 0;
  reply->body.append(data, bytes);
  return bytes;
}

// libcurl hands over one header line at a time, the status line included. Its line end is cut off,
// and the name is lowercased so that "Location" and "location" both match. Spaces before the value
// are dropped. Lines with no colon, such as the status line, are passed over.
size_t keepHeader(char* data, size_t size, size_t count, void* user) {
  auto* reply = static_cast<HttpReply*>(user);
  const size_t bytes = size * count;
  std::string line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::string value = line.substr(colon + 1);
    const size_t first = value.find_first_not_of(' ');
    value = first == std::string::npos ? std::string() : value.substr(first);
    if (name == "location") reply->location = value;
  }
  return bytes;
}

}  // namespace

HttpReply httpSend(const HttpRequest& request) {
  HttpReply reply;
  if (!isWebAddress(request.url)) {
    reply.error = "not an http:// or https:// address: " + request.url;
    return reply;
  }
  // Process-wide set-up, once, before the first handle (never from two
  // threads at once).
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    reply.error = "cannot start the HTTP client";
    return reply;
  }
  curl_slist* headers = nullptr;
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Only the two schemes, also after a redirect, which is not followed.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Without signals libcurl cannot break off a transfer by one, which a request on a thread of its
  // own needs.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The whole transfer may take timeoutSeconds, and making the connection at most 10 s of it.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request.timeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "vel");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, keepHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
  // Only a POST sends a body and a Content-Type; any other method sends neither. The header list
  // must live until the transfer ends, so it is freed only after perform.
  if (request.method == "POST") {
    const std::string type = "Content-Type: " + request.contentType;
    headers = curl_slist_append(headers, type.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl does not copy these fields; request.body outlives the transfer. Its size is given,
    // so bytes of 0 in the body are sent too.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  }
  const CURLcode code = curl_easy_perform(curl);
  // Any status the server sends, a 404 or a redirect's 3xx included, counts as an answer.
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<int>(status);
    char* type = nullptr;
    // The type is null when the answer had no Content-Type, and contentType then stays empty.
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
      reply.contentType = type;
    }
  } else {
    // Status stays 0 here, and the body is cleared, so an answer cut off by keepBody counts as no
    // answer.
    reply.error = curl_easy_strerror(code);
    reply.body.clear();
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

}  // namespace vel
