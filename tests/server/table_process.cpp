/*
 * Starts the server as a child process with its stdout on a pipe, reads its first output line to
 * learn the loopback port it chose, and on destruction stops it with SIGTERM and waits for it.
 * Each request opens a fresh connection, sends the whole text, and reads until the server closes
 * or a minute passes in silence. Only then are the raw bytes split into status, lower-cased
 * headers and body. Memory figures come from the child's /proc status file, and awaitVerdict polls
 * a location until its body names a verdict.
 */
#include "server/table_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vel::test {

namespace {

int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot connect to vel-table");
  }
  return fd;
}

// False when the server has closed its side.
bool sendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL makes a send to a peer that has closed fail with an error instead of raising
    // SIGPIPE, which would end the test program.
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

HttpReply readReply(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    // The reply is complete only when the server closes (recv returns 0), so this relies on the
    // "Connection: close" that request sends; 60 s with nothing to read also ends it.
    if (::poll(&wait, 1, 60000) <= 0) break;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  HttpReply reply;
  const size_t end = text.find("\r\n\r\n");
  // Without the blank line that ends the head, the reply keeps status 0, no headers and an empty
  // body.
  if (end == std::string::npos) return reply;
  std::istringstream head(text.substr(0, end));
  std::string line;
  std::getline(head, line);
  // In "HTTP/1.1 404 Not Found", characters 9 to 11 are "404"; a status line of 12 characters or
  // fewer leaves status at 0.
  if (line.size() > 12) reply.status = std::stoi(line.substr(9, 3));
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The value starts after the colon and any spaces; a repeated header name keeps its last
    // value.
    reply.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  reply.body = text.substr(end + 4);
  return reply;
}

int64_t statusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // "VmRSS:    1234 kB" gives 1234, because stoll skips the leading blanks and stops at " kB";
    // -1 means no such line or no readable file.
    if (line.starts_with(field + ":")) return std::stoll(line.substr(field.size() + 1));
  }
  return -1;
}

}  // namespace

TableProcess::TableProcess(const std::string& program, const std::string& db,
                           const std::vector<std::string>& arguments) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Port 0 lets the kernel pick a free port, which the server then prints.
  std::vector<std::string> args = {program, "--listen", "127.0.0.1:0", "--db", db};
  args.insert(args.end(), arguments.begin(), arguments.end());
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // "vel-table: serving http://127.0.0.1:PORT/ (...)"
  std::string line;
  char c = 0;
  for (;;) {
    pollfd wait{out[0], POLLIN, 0};
    // If no line naming the port arrives, port_ stays 0 and running() is false.
    if (::poll(&wait, 1, 60000) <= 0 || ::read(out[0], &c, 1) != 1 || c == '\n') break;
    line += c;
  }
  ::close(out[0]);
  const std::string marker = "http://127.0.0.1:";
  const size_t at = line.find(marker);
  if (at != std::string::npos)
    port_ = static_cast<uint16_t>(std::stoi(line.substr(at + marker.size())));
}

TableProcess::~TableProcess() {
  // waitpid reaps the child so it does not linger as a zombie.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

int64_t TableProcess::residentKb() const {
  return statusField(pid_, "VmRSS");
}
int64_t TableProcess::peakKb() const {
  return statusField(pid_, "VmHWM");
}

HttpReply TableProcess::raw(const std::string& text) const {
  const int fd = connectTo(port_);
  sendAll(fd, text.data(), text.size());
  return readReply(fd);
}

HttpReply TableProcess::request(const std::string& method, const std::string& path,
                                const std::string& body,
                                const std::vector<std::string>& headers) const {
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const std::string& header : headers) text += header + "\r\n";
  // Every POST gets a Content-Length, even with an empty body, and so does any other method that
  // carries a body.
  if (method == "POST" || !body.empty()) {
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  text += "\r\n" + body;
  return raw(text);
}

HttpReply TableProcess::chunked(const std::string& path, int64_t total) const {
  const int fd = connectTo(port_);
  const std::string head = "POST " + path +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                           "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
  bool open = sendAll(fd, head.data(), head.size());
  // "10000" is the chunk size in hex, 65536 bytes; total is rounded up to whole chunks, so 100000
  // sends 131072 bytes.
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
  // Sending stops at the first failure, so a server that closes mid-body still has its reply read.
  for (int64_t sent = 0; open && sent < total; sent += 0x10000) {
    open = sendAll(fd, chunk.data(), chunk.size());
  }
  if (open) sendAll(fd, "0\r\n\r\n", 5);
  return readReply(fd);
}

HttpReply awaitVerdict(const TableProcess& table, const std::string& location) {
  // Polls every 50 ms; after a minute the last reply is returned even without a verdict.
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  HttpReply reply;
  while (std::chrono::steady_clock::now() < until) {
    reply = table.request("GET", location);
    if (reply.body.find("\"accepted\"") != std::string::npos ||
        reply.body.find("\"rejected\"") != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return reply;
}

}  // namespace vel::test
