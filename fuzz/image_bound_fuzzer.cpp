// Arbitrary bytes through the signature decoder with a small pixel bound:
// an image is measured by the decoder's own reading of its header before a
// pixel is made, so whatever it accepts has at most the bound's pixels, and
// the decoding of anything it accepts stays within what that many pixels
// need (the stage runs this target with a small allocation limit, so a file
// that makes the decoder build a larger image than the bound allows is a
// finding, whether or not the decoding finishes).
#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"
#include "files/signature.h"
#include "fuzz_support.h"

namespace {

using quorvi::fuzz::require;

// 256 × 256: a decoding within it needs a few megabytes at most (the
// largest being a JPEG's component planes, padded to whole blocks).
constexpr std::uint64_t kBound = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const quorvi::files::RgbaImage image =
        quorvi::files::decode_signature_image(std::span(data, size), kBound);
    require(image.width >= 1 && image.height >= 1, "an accepted image has no pixels");
    const std::uint64_t pixels = static_cast<std::uint64_t>(image.width) * image.height;
    require(pixels <= kBound, "an accepted image decoded past the bound",
            std::to_string(image.width) + "x" + std::to_string(image.height));
    require(image.pixels.size() == pixels * 4, "the pixels are not 4 bytes each");
  } catch (const quorvi::Error& e) {
    const std::string text = e.what();
    require(
        text == "Image too large \u2014 keep it under 15 MB" || text == "Could not read that image",
        "unexpected error text", text);
  }
  return 0;
}
