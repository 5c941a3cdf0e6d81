// Reads BMP files the same way on every backend, after checking the header so
// that a damaged or hostile file cannot make the load allocate from absurd
// dimensions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display_backend.h"

namespace vel {

class BmpImageDecoder : public ImageDecoder {
 public:
  Result decode(const char* path, Image& out) override;

 private:
  // The file's bytes, kept from one picture to the next: start-up reads 41
  // files, and fresh memory for each costs more than reading them.
  std::vector<uint8_t> bytes_;
};

// The header check on its own: true when the bytes are at least a whole BMP
// header and declare a width and height from 1 to 4096.
bool bmpHeaderPlausible(const unsigned char* bytes, size_t size);
// The same check on the start of a file; only a regular file is read.
bool bmpHeaderPlausible(const char* path);

// What decode does once the file is read: the header check, the check that
// every row is present, and the decoding.
Result decodeBmp(const unsigned char* bytes, size_t size, Image& out);
// The same through the general decoder alone, which every layout goes
// through but the plain 24-bit one.
Result decodeBmpInGeneral(const unsigned char* bytes, size_t size, Image& out);

}  // namespace vel
