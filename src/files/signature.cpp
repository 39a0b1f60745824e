#include "files/signature.h"

#include <sodium.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/error.h"
#include "platform/files.h"

namespace quorvi::files {

namespace {

constexpr std::string_view kDataUrlPrefix = "data:image/png;base64,";
constexpr const char* kTooLarge = "Image too large \u2014 keep it under 15 MB";
constexpr const char* kUnreadable = "Could not read that image";

// Reads at most one byte more than the limit, so a file whose metadata
// understates its size (a pipe, a device) cannot fill the memory either.
std::vector<std::uint8_t> read_limited(const std::string& path) {
  platform::InputFile file(path, kUnreadable);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[64 * 1024];
  while (const std::size_t n = file.read(buffer)) {
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (bytes.size() > kMaxSignatureBytes) throw Error(kTooLarge);
  }
  return bytes;
}

}  // namespace

RgbaImage decode_signature_image(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels) {
  const auto* data = bytes.data();
  const auto size = static_cast<int>(bytes.size());
  // The size comes from the decoder's own reading of the header, the first
  // step of its decoding: whatever it skips on the way to the header (fill
  // bytes, unknown segments) it skips here too, so no file it would decode
  // goes unmeasured. A file whose header it cannot read it cannot decode.
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(data, size, &width, &height, &channels) == 0) throw Error(kUnreadable);
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > max_pixels) {
    throw Error(kTooLarge);
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, size, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) throw Error(kUnreadable);
  RgbaImage image{width, height, {}};
  image.pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
  return image;
}

namespace {

RgbaImage resized(const RgbaImage& image, ImageSize size) {
  RgbaImage out{size.width, size.height, {}};
  out.pixels.resize(static_cast<std::size_t>(size.width) * size.height * 4);
  const int ok = stbir_resize_uint8_generic(
      image.pixels.data(), image.width, image.height, image.width * 4, out.pixels.data(), out.width,
      out.height, out.width * 4, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
      STBIR_COLORSPACE_LINEAR, nullptr);
  if (!ok) throw Error("Could not resize the image: out of memory");
  return out;
}

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

std::vector<std::uint8_t> encode_png(const RgbaImage& image) {
  std::vector<std::uint8_t> png;
  if (!stbi_write_png_to_func(append_bytes, &png, image.width, image.height, 4, image.pixels.data(),
                              image.width * 4)) {
    throw Error("Could not encode the image as PNG");
  }
  return png;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating zero
  return out;
}

}  // namespace

bool has_signature_extension(const std::string& path) {
  const auto dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == "png" || extension == "jpg" || extension == "jpeg";
}

ImageSize signature_size(int width, int height) {
  if (width <= kMaxSignatureWidth) return {width, height};
  const int box_width = kMaxSignatureWidth;
  const int box_height =
      static_cast<int>(static_cast<std::int64_t>(height) * kMaxSignatureWidth / width);
  const double factor =
      std::min(static_cast<double>(box_width) / width, static_cast<double>(box_height) / height);
  const auto side = [factor](int n) {
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(n) * factor)));
  };
  return {side(width), side(height)};
}

void remove_paper_background(RgbaImage& image) {
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const int avg = (image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2]) / 3;
    std::uint8_t& alpha = image.pixels[i + 3];
    if (avg >= 240) {
      alpha = 0;
    } else if (avg >= 170) {
      const int fade = (240 - avg) * 255 / 70;
      alpha = static_cast<std::uint8_t>(std::min<int>(alpha, fade));
    }
  }
}

std::string prepare_signature_image(const std::string& path) {
  if (!has_signature_extension(path)) throw Error("Use a PNG or JPG image");
  // The metadata first: a huge file is refused before any of it is read.
  if (platform::file_size(path) > kMaxSignatureBytes) throw Error(kTooLarge);
  const std::vector<std::uint8_t> bytes = read_limited(path);

  RgbaImage image = decode_signature_image(bytes);
  const ImageSize size = signature_size(image.width, image.height);
  if (size.width != image.width || size.height != image.height) image = resized(image, size);
  remove_paper_background(image);

  std::string url(kDataUrlPrefix);
  url += base64(encode_png(image));
  return url;
}

}  // namespace quorvi::files
