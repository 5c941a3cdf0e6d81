// The BMP reader of the stb image library, built in its own translation unit
// with nothing but its BMP loader.
#pragma once
#include <cstdint>

namespace vel {

// Decodes a BMP held in memory to 8-bit RGB triples, row by row from the top.
// Returns the pixels (free them with freeStbPixels) or null.
unsigned char* decodeStbBmp(const unsigned char* bytes, int size, int& width, int& height);
void freeStbPixels(unsigned char* pixels);

}  // namespace vel
