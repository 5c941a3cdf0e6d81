// A real vel-table for the tests: started on a free port of 127.0.0.1 over a
// given database, stopped at the end; and a plain HTTP/1.1 client for it that
// shows every byte the server sends.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vel::test {

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

class TableProcess {
 public:
  // Starts `program` with --listen 127.0.0.1:0, the database and the
  // further arguments, and waits for the line that names its port.
  TableProcess(const std::string& program, const std::string& db,
               const std::vector<std::string>& arguments = {});
  ~TableProcess();
  TableProcess(const TableProcess&) = delete;
  TableProcess& operator=(const TableProcess&) = delete;

  bool running() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Its resident memory now and at its peak, in kB (/proc/PID/status).
  int64_t residentKb() const;
  int64_t peakKb() const;

  HttpReply request(const std::string& method, const std::string& path,
                    const std::string& body = {},
                    const std::vector<std::string>& headers = {}) const;
  // A body of `total` bytes sent in chunks of Transfer-Encoding: chunked.
  HttpReply chunked(const std::string& path, int64_t total) const;
  // A bare connection, text sent on it, and how many bytes came back before
  // the server closed it (-1 when it stayed open `ms` milliseconds).
  int open() const;
  bool sendText(int fd, const std::string& text) const;
  int64_t waitClosed(int fd, int ms) const;
  // Sends the text as it is and reads the reply.
  HttpReply raw(const std::string& text) const;

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// Asks for the submission again until it has its verdict (at most a minute).
HttpReply awaitVerdict(const TableProcess& table, const std::string& location);

}  // namespace vel::test
