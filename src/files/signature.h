#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvi::files {

// An 8-bit RGBA image, rows top to bottom, 4 bytes per pixel.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

inline constexpr std::uint64_t kMaxSignatureBytes = 15'000'000;
inline constexpr int kMaxSignatureWidth = 900;
// No signature needs more pixels than this (a 600 dpi scan of a whole A4
// page has 35 million; a 48-megapixel photograph passes too). An image whose
// header claims more is refused before it is decoded: decoded, it would take
// 4 bytes a pixel, and a file of a few hundred bytes can claim gigabytes.
inline constexpr std::uint64_t kMaxSignaturePixels = 50'000'000;
// What decoding one image may hold in memory, in bytes: a JPEG's planes and
// coefficients and the pixels made from them (as its decoder plans them
// from the frame header), a 16-bit PNG's inflated rows and pixels. Every
// 8-bit PNG and every baseline JPEG within kMaxSignaturePixels fits, and
// so does a progressive colour JPEG of half-resolution colour (4:2:0, what
// cameras write); a 16-bit PNG of more than 33 million RGBA pixels, or a
// progressive JPEG of more than 36 to 45 million pixels whose colour is at
// full resolution, is refused as too large.
inline constexpr std::uint64_t kMaxDecodeBytes = 512ull << 20;
// What the JPEG decoder may spend on a file's scans, in blocks times (the
// band of coefficients a scan covers + 1), summed over the scans: a scan
// costs that however few bytes it takes, so a small file of many scans
// would otherwise keep it busy for minutes. A baseline image costs 65 per
// block of each component; a progressive one in the usual ten scans about
// twice that, 206 million for 50 million pixels in 4:2:0. At its most
// costly (every block full of coefficients decoded from zero bits) the
// whole budget is spent in about a second; a file that asks for more is
// not read.
inline constexpr long long kMaxJpegWork = 224'000'000;

// Forgets the image decoder's reason for its last failure (defined with the
// decoder itself), so that the next one is read as that decoding's own.
void clear_decoder_failure();

// Decodes a PNG or JPEG (recognised from the content; at most
// kMaxSignatureBytes of it) into 8-bit RGBA once the decoder's own reading of
// its header has shown at most `max_pixels`.
// Throws quorvi::Error with "Image too large — keep it under 15 MB" for more
// pixels, "Could not read that image" for what does not decode (also for a
// JPEG whose scans would cost more than kMaxJpegWork).
RgbaImage decode_signature_image(std::span<const std::uint8_t> bytes,
                                 std::uint64_t max_pixels = kMaxSignaturePixels);

// Whether the name ends in png, jpg or jpeg (ASCII case folded) after its
// last dot; the content alone decides how the file is decoded.
bool has_signature_extension(const std::string& path);

// The size an image is scaled to: wider than 900 pixels, it is fitted into
// the box 900 × (H·900 div W) keeping its aspect ratio, each side rounded
// and at least 1; otherwise it keeps its size.
struct ImageSize {
  int width;
  int height;
  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};
ImageSize signature_size(int width, int height);

// Makes near-white pixels transparent and fades light grey, in integer
// arithmetic on avg = (r + g + b) div 3: avg ≥ 240 gives alpha 0, 170..239
// caps alpha at (240 − avg)·255 div 70, darker pixels keep theirs. Colour
// channels never change.
void remove_paper_background(RgbaImage& image);

// The whole preparation of a signature file: name check, size limit, decode,
// width cap with the triangle filter, background removal, PNG encoding.
// Gives "data:image/png;base64,…". Throws quorvi::Error with "Use a PNG or
// JPG image", "Image too large — keep it under 15 MB" (also for more than
// kMaxSignaturePixels), "Could not read that image" (also for what is not
// a regular file), or the text of the failed file read or encoding.
std::string prepare_signature_image(const std::string& path);

}  // namespace quorvi::files
