#include "files/signature.h"

#include <sodium.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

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

// An image as the decoder gives it: its own channels (1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA), 8 bits each, in the decoder's buffer.
struct DecodedImage {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

DecodedImage decode(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels) {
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
  const std::uint64_t pixels =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > max_pixels) throw Error(kTooLarge);
  // A 16-bit PNG is held twice at two bytes a sample (its inflated rows,
  // then its pixels) before it is made 8-bit; a JPEG's planes are measured
  // by its decoder, from the frame header.
  const std::uint64_t sample_bytes = stbi_is_16_bit_from_memory(data, size) ? 2 : 1;
  if (2 * pixels * static_cast<std::uint64_t>(channels) * sample_bytes > kMaxDecodeBytes) {
    throw Error(kTooLarge);
  }
  DecodedImage image;
  clear_decoder_failure();
  // In the file's own channels: the widest images are scaled before they
  // are made RGBA, so they are never held at four bytes a pixel.
  image.pixels.reset(
      stbi_load_from_memory(data, size, &image.width, &image.height, &image.channels, 0));
  if (!image.pixels) {
    const char* why = stbi_failure_reason();
    throw Error(why != nullptr && std::string_view(why) == "too much memory" ? kTooLarge
                                                                             : kUnreadable);
  }
  if (image.channels < 1 || image.channels > 4) throw Error(kUnreadable);
  return image;
}

std::size_t pixel_count(const DecodedImage& image) {
  return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

// Grey is copied into red, green and blue; an image without alpha is opaque.
RgbaImage to_rgba(const DecodedImage& image) {
  RgbaImage out{image.width, image.height, {}};
  const std::size_t count = pixel_count(image);
  const int n = image.channels;
  if (n == 4) {
    out.pixels.assign(image.pixels.get(), image.pixels.get() + count * 4);
    return out;
  }
  out.pixels.resize(count * 4);
  const stbi_uc* in = image.pixels.get();
  std::uint8_t* px = out.pixels.data();
  for (std::size_t i = 0; i < count; ++i, in += n, px += 4) {
    const bool grey = n <= 2;
    px[0] = in[0];
    px[1] = grey ? in[0] : in[1];
    px[2] = grey ? in[0] : in[2];
    px[3] = n == 2 ? in[1] : 255;
  }
  return out;
}

// The image fitted to `size` with the triangle filter, in its own channels
// (colour weighted by alpha where it has one).
DecodedImage resized(const DecodedImage& image, ImageSize size) {
  DecodedImage out;
  out.width = size.width;
  out.height = size.height;
  out.channels = image.channels;
  const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * image.channels;
  out.pixels.reset(static_cast<stbi_uc*>(std::malloc(bytes)));
  if (!out.pixels) throw Error("Could not resize the image: out of memory");
  const int alpha = image.channels == 2 ? 1 : image.channels == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE;
  const int ok = stbir_resize_uint8_generic(
      image.pixels.get(), image.width, image.height, image.width * image.channels, out.pixels.get(),
      out.width, out.height, out.width * out.channels, image.channels, alpha, 0, STBIR_EDGE_CLAMP,
      STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
  if (!ok) throw Error("Could not resize the image: out of memory");
  return out;
}

}  // namespace

RgbaImage decode_signature_image(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels) {
  return to_rgba(decode(bytes, max_pixels));
}

namespace {

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

std::vector<std::uint8_t> encode_png(const RgbaImage& image) {
  // One filter for every row (Paeth, which suits scanned and photographed
  // images): the writer otherwise tries all five on each row, most of its
  // time for a tall image.
  stbi_write_force_png_filter = 4;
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

  DecodedImage decoded = decode(bytes, kMaxSignaturePixels);
  const ImageSize size = signature_size(decoded.width, decoded.height);
  if (size.width != decoded.width || size.height != decoded.height) {
    decoded = resized(decoded, size);
  }
  RgbaImage image = to_rgba(decoded);
  decoded.pixels.reset();
  remove_paper_background(image);

  std::string url(kDataUrlPrefix);
  url += base64(encode_png(image));
  return url;
}

}  // namespace quorvi::files
