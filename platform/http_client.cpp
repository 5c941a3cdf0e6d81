// The part of the HTTP client both systems share.
#include "platform/http_client.h"

namespace vel {

bool isWebAddress(const std::string& text) {
  size_t start = 0;
  if (text.rfind("http://", 0) == 0) {
    start = 7;
  } else if (text.rfind("https://", 0) == 0) {
    start = 8;
  } else {
    return false;
  }
  if (text.size() <= start || text[start] == '/') return false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace vel
