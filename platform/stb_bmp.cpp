// The stb image library's BMP loader, and nothing else of it.
#include "platform/stb_bmp.h"

// Only the BMP loader, from memory; the header check in front keeps sizes to
// 4096 and this limit is a second fence behind it.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 4096

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include VEL_STB_IMAGE
#pragma GCC diagnostic pop

namespace vel {

unsigned char* decodeStbBmp(const unsigned char* bytes, int size, int& width, int& height) {
  int channels = 0;
  return stbi_load_from_memory(bytes, size, &width, &height, &channels, 3);
}

void freeStbPixels(unsigned char* pixels) {
  stbi_image_free(pixels);
}

}  // namespace vel
