#include "files/signature.h"

#include <sodium.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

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

std::uint32_t big_endian(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int k = 0; k < size; ++k) value = (value << 8) | bytes[at + k];
  return value;
}

// The size a PNG's header or a JPEG's frame header claims, read before any
// pixel is made; nothing when the bytes hold neither (the decoder then
// decides).
std::optional<std::pair<std::uint32_t, std::uint32_t>> claimed_size(
    const std::vector<std::uint8_t>& bytes) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 24 && std::equal(std::begin(kPng), std::end(kPng), bytes.begin()) &&
      std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR")) {
    return std::pair{big_endian(bytes, 16, 4), big_endian(bytes, 20, 4)};
  }
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  // The segments up to the first frame header (SOF0 … SOF15, less the
  // Huffman, arithmetic-coding and extension markers C4, C8 and CC).
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const std::uint32_t length = big_endian(bytes, at + 2, 2);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (at + 9 > bytes.size()) return std::nullopt;
      return std::pair{big_endian(bytes, at + 7, 2), big_endian(bytes, at + 5, 2)};
    }
    if (length < 2) return std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

RgbaImage decode(const std::vector<std::uint8_t>& bytes) {
  if (const auto size = claimed_size(bytes);
      size && static_cast<std::uint64_t>(size->first) * size->second > kMaxSignaturePixels) {
    throw Error(kTooLarge);
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                            &channels, 4),
      stbi_image_free);
  if (!pixels) throw Error(kUnreadable);
  RgbaImage image{width, height, {}};
  image.pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
  return image;
}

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

  RgbaImage image = decode(bytes);
  const ImageSize size = signature_size(image.width, image.height);
  if (size.width != image.width || size.height != image.height) image = resized(image, size);
  remove_paper_background(image);

  std::string url(kDataUrlPrefix);
  url += base64(encode_png(image));
  return url;
}

}  // namespace quorvi::files
