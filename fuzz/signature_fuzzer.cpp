// Arbitrary file contents through the signature preparation, as if the user
// had picked them in the settings screen: every input either gives a PNG
// data URL that decodes again, at most 900 pixels wide, with the paper made
// transparent, or one of the command's error texts. Never a crash, a leak or
// an unbounded allocation.
#include <sodium.h>
#include <stb/stb_image.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "files/signature.h"
#include "fuzz_support.h"

namespace {

using quorvi::fuzz::require;

constexpr std::string_view kPrefix = "data:image/png;base64,";

bool is_command_text(const std::string& text) {
  return text == "Could not read that image" ||
         text == "Image too large \u2014 keep it under 15 MB" ||
         text == "Could not encode the image as PNG" ||
         text == "Could not resize the image: out of memory";
}

void check_answer(const std::string& url, int in_width, int in_height) {
  require(url.starts_with(kPrefix), "no PNG data URL", url.substr(0, 40));
  const std::string b64 = url.substr(kPrefix.size());
  std::vector<std::uint8_t> png(b64.size());
  std::size_t png_size = 0;
  require(sodium_base642bin(png.data(), png.size(), b64.data(), b64.size(), nullptr, &png_size,
                            nullptr, sodium_base64_VARIANT_ORIGINAL) == 0,
          "the data URL is not standard base64");
  int width = 0;
  int height = 0;
  int channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(png.data(), static_cast<int>(png_size), &width, &height, &channels, 4),
      stbi_image_free);
  require(pixels != nullptr, "the answer's PNG does not decode");
  require(channels == 4, "the answer's PNG is not RGBA");
  if (in_width <= 900) {
    require(width == in_width && height == in_height, "an image within the cap changed size");
  } else {
    require(width <= 900 && width >= 1 && height >= 1, "the width cap was not applied");
  }
  const stbi_uc* p = pixels.get();
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height * 4; i += 4) {
    if (p[i] + p[i + 1] + p[i + 2] >= 720) require(p[i + 3] == 0, "paper left opaque");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static quorvi::fuzz::Scratch scratch;
  static const std::string path = (scratch.files() / "signature.png").string();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  int in_width = 0;
  int in_height = 0;
  int in_channels = 0;
  const bool decodable =
      stbi_info_from_memory(data, static_cast<int>(size), &in_width, &in_height, &in_channels) != 0;
  // A few hundred bytes of JPEG can declare tens of millions of pixels; such
  // images are sound (a photo may be that big) but take seconds each under
  // the sanitizers, which a bounded run cannot afford.
  if (decodable && static_cast<std::int64_t>(in_width) * in_height > 4'000'000) return 0;
  try {
    const std::string url = quorvi::files::prepare_signature_image(path);
    require(decodable, "an image the decoder cannot even size was accepted");
    check_answer(url, in_width, in_height);
  } catch (const quorvi::Error& e) {
    require(is_command_text(e.what()), "unexpected error text", e.what());
  }
  return 0;
}
