// The image codec: stb's decoder (PNG and JPEG only, from memory), its
// resampler and its PNG writer, compiled once for the whole core.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include "files/signature.h"
#define STBI_JPEG_MAX_WORK (quorvi::files::kMaxJpegWork)
#define STBI_MAX_DECODE_BYTES (quorvi::files::kMaxDecodeBytes)
#include <stb/stb_image.h>

// The decoder keeps the reason of its last failure until another one
// replaces it; cleared before a decoding, it names that decoding's own.
void quorvi::files::clear_decoder_failure() {
  stbi__g_failure_reason = nullptr;
}

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

// Its PNG writer deflates with zlib instead of its own compressor, which
// took 3.5 s for the 50 million pixels of a tall, blank image (zlib at its
// default level: a tenth of that).
#include <zlib.h>

#include <cstdlib>

namespace {

unsigned char* zlib_deflate(unsigned char* data, int size, int* out_size, int) {
  uLongf length = compressBound(static_cast<uLong>(size));
  auto* out = static_cast<unsigned char*>(std::malloc(length));
  if (out == nullptr) return nullptr;
  if (compress2(out, &length, data, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *out_size = static_cast<int>(length);
  return out;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS zlib_deflate
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
