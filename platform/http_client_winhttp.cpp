// The HTTP client on WinHTTP, the system's own: nothing more to ship.
#include <windows.h>
#include <winhttp.h>

#include <string>

#include "platform/http_client.h"

namespace vel {
namespace {

// The first call measures the UTF-16 length, the second fills the string. Empty text returns at
// once, since a length of 0 makes the conversion fail.
std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

// With a length of -1 the terminator is converted and counted, so pop_back takes it off again. A
// length of 1 or less means empty text or a failed conversion.
std::string narrow(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  out.pop_back();
  return out;
}

// The first query has no buffer and only learns the size in bytes. A header that is absent fails
// with another error and gives an empty string. The buffer has one spare wide character, so the
// value stays terminated for narrow.
std::string header(HINTERNET request, DWORD which) {
  DWORD bytes = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                      &bytes, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &bytes,
                           WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  return narrow(value.c_str());
}

// Closes a WinHTTP handle when it goes out of scope.
struct Handle {
  // The handles are declared session, connection, request; they close in the reverse order, the
  // request before its connection and its session.
  HINTERNET h = nullptr;
  ~Handle() {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
};

// This must run right after the call that failed, before anything else can change GetLastError.
std::string failure(const char* what) {
  return std::string(what) + " failed (WinHTTP error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

HttpReply httpSend(const HttpRequest& request) {
  HttpReply reply;
  if (!isWebAddress(request.url)) {
    reply.error = "not an http:// or https:// address: " + request.url;
    return reply;
  }
  const std::wstring url = wide(request.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
    reply.error = "cannot read the address " + request.url;
    return reply;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  Handle session{WinHttpOpen(L"vel", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0)};
  if (session.h == nullptr) {
    reply.error = failure("WinHttpOpen");
    return reply;
  }
  // Resolving, sending and receiving may each take timeoutSeconds; making the connection may take
  // 10 s.
  const int ms = request.timeoutSeconds * 1000;
  WinHttpSetTimeouts(session.h, ms, 10000, ms, ms);
  // nPort is the address's own port, or the scheme's default when none is written.
  Handle connection{WinHttpConnect(session.h, host.c_str(), parts.nPort, 0)};
  if (connection.h == nullptr) {
    reply.error = failure("connecting");
    return reply;
  }
  const std::wstring method = wide(request.method);
  Handle call{WinHttpOpenRequest(connection.h, method.c_str(), path.c_str(), nullptr,
                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                 parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0)};
  if (call.h == nullptr) {
    reply.error = failure("WinHttpOpenRequest");
    return reply;
  }
  // Redirects are not followed, as on the other systems.
  DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(call.h, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof(noRedirects));
  std::wstring headers;
  const bool post = request.method == "POST";
  // The header line ends in CRLF; the length of -1 tells WinHTTP that the string ends with its
  // terminator.
  if (post) headers = L"Content-Type: " + wide(request.contentType) + L"\r\n";
  // The body goes in the send call itself, with its total length equal to its size, so no more
  // data follows. The cast only meets the function's signature.
  const BOOL sent =
      WinHttpSendRequest(call.h, post ? headers.c_str() : WINHTTP_NO_ADDITIONAL_HEADERS,
                         post ? static_cast<DWORD>(-1L) : 0,
                         post ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA,
                         post ? static_cast<DWORD>(request.body.size()) : 0,
                         post ? static_cast<DWORD>(request.body.size()) : 0, 0);
  // Receiving the response waits until the answer's headers have come.
  if (!sent || !WinHttpReceiveResponse(call.h, nullptr)) {
    reply.error = failure("sending the request");
    return reply;
  }
  DWORD status = 0;
  DWORD statusBytes = sizeof(status);
  // If the status cannot be read, it stays 0.
  WinHttpQueryHeaders(call.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusBytes, WINHTTP_NO_HEADER_INDEX);
  reply.contentType = header(call.h, WINHTTP_QUERY_CONTENT_TYPE);
  reply.location = header(call.h, WINHTTP_QUERY_LOCATION);
  // The answer is read in pieces as they become available, until a size of 0 marks its end. The
  // limit is checked before each read. A body already 1 MiB long with one more byte waiting counts
  // as too long.
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(call.h, &available)) {
      reply.error = failure("reading the answer");
      reply.body.clear();
      return reply;
    }
    if (available == 0) break;
    if (reply.body.size() + available > kMaxHttpReplyBytes) {
      reply.error = "the answer is too long";
      reply.body.clear();
      return reply;
    }
    const size_t at = reply.body.size();
    // The body grows by what is available and is read into its tail, then shrinks back to the
    // bytes really read.
    reply.body.resize(at + available);
    DWORD read = 0;
    if (!WinHttpReadData(call.h, reply.body.data() + at, available, &read)) {
      reply.error = failure("reading the answer");
      reply.body.clear();
      return reply;
    }
    reply.body.resize(at + read);
  }
  // The status is set only once the whole body has been read, so every failure above leaves it at
  // 0, as no answer.
  reply.status = static_cast<int>(status);
  return reply;
}

}  // namespace vel
