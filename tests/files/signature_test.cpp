/*
 * Tests for a signature scan: the name check, the 900-pixel fitting rule, the fading of pale
 * paper, and the process_signature_image command end to end. Small PNG or JPEG images are built in
 * memory with stb and written into the fixture's folder. The command's answer, a PNG data URL, is
 * decoded back to RGBA pixels with libsodium and stb so that sizes and alphas can be compared. The
 * refusal tests check the message for each failing step, and the order in which the steps run.
 */
#include "files/signature.h"

#include <sodium.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <fstream>

#include "support/command_fixture.h"

namespace quorvi::testing {

namespace {

namespace fs = std::filesystem;

// Every successful answer must start with this prefix; decode_answer strips it before the base64
// decoding.
constexpr std::string_view kPrefix = "data:image/png;base64,";

// Components are int, not uint8_t, so a fill lambda can return values like x * 100 and failures
// print numbers, not characters.
struct Pixel {
  int r, g, b, a;
};

// stb's write-to-function callback: each chunk of encoded bytes is appended to the std::string
// passed as the context.
void append(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// An image file of `channels` channels (1 grey, 3 RGB, 4 RGBA) filled by
// `pixel(x, y)`, encoded as PNG or JPEG.
template <typename Fill>
std::string encode(int width, int height, int channels, bool jpeg, Fill pixel) {
  std::vector<std::uint8_t> data;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel p = pixel(x, y);
      const int all[4] = {p.r, p.g, p.b, p.a};
      // A grey image takes only the r component. Other images take the first `channels`
      // components, so RGB drops alpha.
      if (channels == 1) {
        data.push_back(static_cast<std::uint8_t>(p.r));
      } else {
        for (int c = 0; c < channels; ++c) data.push_back(static_cast<std::uint8_t>(all[c]));
      }
    }
  }
  std::string out;
  if (jpeg) {
    // JPEG at quality 95 is lossy, so tests of JPEG input compare ink loosely (r < 20) rather than
    // exactly.
    stbi_write_jpg_to_func(append, &out, width, height, channels, data.data(), 95);
  } else {
    // The stride is width * channels because rows are packed with no padding.
    stbi_write_png_to_func(append, &out, width, height, channels, data.data(), width * channels);
  }
  return out;
}

files::RgbaImage decode_answer(const Json& answer) {
  const std::string url = answer.get<std::string>();
  EXPECT_EQ(url.substr(0, kPrefix.size()), kPrefix);
  const std::string b64 = url.substr(kPrefix.size());
  // Base64 decodes to fewer bytes than its text, so b64.size() always has room; `length` receives
  // the real byte count.
  std::vector<std::uint8_t> png(b64.size());
  std::size_t length = 0;
  EXPECT_EQ(sodium_base642bin(png.data(), png.size(), b64.data(), b64.size(), nullptr, &length,
                              nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  // Compares the first eight bytes with the standard PNG signature, so a JPEG or raw pixels in the
  // answer fail here.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()), 8), "\x89PNG\r\n\x1a\n");
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(png.data(), static_cast<int>(length), &w, &h, &channels, 0);
  EXPECT_NE(pixels, nullptr);
  EXPECT_EQ(channels, 4) << "the answer is always RGBA";
  files::RgbaImage image{w, h, {}};
  // If decoding failed, pixels stays empty and the later size assertions fail instead of reading
  // freed or null memory.
  if (pixels) image.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * h * channels);
  stbi_image_free(pixels);
  return image;
}

Pixel pixel_at(const files::RgbaImage& image, int x, int y) {
  // Row-major RGBA offset, for example (100, 150) in a 900-wide image is (150 × 900 + 100) × 4 =
  // 540400. There is no bounds check.
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

TEST(SignatureRules, NameCheckLooksAtTheTextAfterTheLastDot) {
  const struct {
    const char* path;
    bool accepted;
  } cases[] = {
      {"/scans/sig.PNG", true},  {"/scans/sig.Jpeg", true},     {"sig.jpg", true},
      {"/scans/sig.gif", false}, {"/scans/sig.png.txt", false}, {"sig", false},
      {"/scans.png/sig", false}, {"/scans/sig.", false},        {"png", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files::has_signature_extension(c.path), c.accepted) << c.path;
  }
}

TEST(SignatureRules, WideImagesAreFittedIntoThe900PixelBox) {
  const struct {
    int w, h;
    files::ImageSize expected;
  } cases[] = {
      {1200, 400, {900, 300}},  {1000, 333, {898, 299}}, {901, 1, {1, 1}},
      {800, 2000, {800, 2000}}, {900, 7, {900, 7}},      {9000, 30, {900, 3}},
  };
  for (const auto& c : cases) {
    const files::ImageSize got = files::signature_size(c.w, c.h);
    EXPECT_EQ(got, c.expected) << c.w << "x" << c.h << " gave " << got.width << "x" << got.height;
  }
}

// The cases pin the rule: the alpha becomes the smaller of the old alpha and the fade computed
// from the integer average of r, g and b. The colour channels never change.
TEST(SignatureRules, PaperBackgroundFadesByTheAverageOfTheColours) {
  const struct {
    Pixel in;
    int alpha;
  } cases[] = {
      {{255, 255, 255, 255}, 0},    // white paper
      {{240, 240, 240, 255}, 0},    // avg 240
      {{241, 240, 240, 255}, 0},    // s = 721, avg 240
      {{239, 239, 239, 255}, 3},    // avg 239: (1 × 255) div 70
      {{200, 200, 200, 255}, 145},  // 40 × 255 div 70
      {{200, 200, 200, 100}, 100},  // a lower alpha is kept
      {{180, 170, 160, 255}, 255},  // avg 170: the fade is 255
      {{170, 170, 169, 255}, 255},  // s = 509, avg 169: unchanged
      {{0, 0, 0, 255}, 255},        // the ink
      {{0, 0, 0, 30}, 30},
  };
  for (const auto& c : cases) {
    files::RgbaImage image{1,
                           1,
                           {static_cast<std::uint8_t>(c.in.r), static_cast<std::uint8_t>(c.in.g),
                            static_cast<std::uint8_t>(c.in.b), static_cast<std::uint8_t>(c.in.a)}};
    files::remove_paper_background(image);
    SCOPED_TRACE(std::to_string(c.in.r) + "," + std::to_string(c.in.g) + "," +
                 std::to_string(c.in.b) + "," + std::to_string(c.in.a));
    EXPECT_EQ(image.pixels[3], c.alpha);
    EXPECT_EQ(image.pixels[0], c.in.r);
    EXPECT_EQ(image.pixels[1], c.in.g);
    EXPECT_EQ(image.pixels[2], c.in.b);
  }
}

class SignatureTest : public CommandTest {
 protected:
  // Writes the bytes into the fixture's temporary folder and returns the full path for the
  // command.
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // ok() expects the command to succeed and returns its answer; refuse() expects a failure and
  // returns its message.
  Json prepare(const fs::path& path) { return ok("process_signature_image", {{"path", path}}); }
  std::string refuse(const fs::path& path) {
    return error("process_signature_image", {{"path", path.string()}});
  }
};

TEST_F(SignatureTest, PngKeepsInkAndColoursAndClearsThePaper) {
  // Columns: white, light grey, mid grey, ink.
  const Pixel columns[] = {
      {255, 255, 255, 255}, {200, 200, 200, 255}, {180, 170, 160, 255}, {10, 20, 30, 255}};
  const fs::path path =
      write("sig.png", encode(4, 2, 4, false, [&](int x, int) { return columns[x]; }));

  const files::RgbaImage out = decode_answer(prepare(path));

  ASSERT_EQ(out.width, 4);
  ASSERT_EQ(out.height, 2);
  // Follows the fade rule: white averages 255 and becomes 0; 200 gives 40 × 255 div 70 = 145; the
  // average of 180, 170 and 160 is 170, which keeps 255; ink stays 255.
  const int alphas[] = {0, 145, 255, 255};
  for (int x = 0; x < 4; ++x) {
    const Pixel p = pixel_at(out, x, 1);
    EXPECT_EQ(p.a, alphas[x]) << "column " << x;
    EXPECT_EQ(p.r, columns[x].r);
    EXPECT_EQ(p.b, columns[x].b);
  }
}

TEST_F(SignatureTest, AllWhiteScanBecomesFullyTransparentAtTheSameSize) {
  // Three channels with no alpha: the answer still carries an alpha channel, every byte of which
  // must be 0. Thirty pixels wide is under the box, so the size is kept.
  const fs::path path = write("white.PNG", encode(30, 12, 3, false, [](int, int) {
                                return Pixel{255, 255, 255, 255};
                              }));
  const files::RgbaImage out = decode_answer(prepare(path));
  ASSERT_EQ(out.width, 30);
  ASSERT_EQ(out.height, 12);
  for (std::size_t i = 3; i < out.pixels.size(); i += 4) ASSERT_EQ(out.pixels[i], 0) << i;
}

TEST_F(SignatureTest, GreyScaleInputAnswersRgba) {
  const fs::path path = write("grey.png", encode(3, 1, 1, false, [](int x, int) {
                                return Pixel{x * 100, 0, 0, 255};
                              }));
  const files::RgbaImage out = decode_answer(prepare(path));
  ASSERT_EQ(out.width, 3);
  // Grey values 0, 100 and 200 are spread to r = g = b. 0 and 100 are at or below 170 and stay
  // opaque; 200 fades to 145.
  const int alphas[] = {255, 255, 145};
  for (int x = 0; x < 3; ++x) {
    const Pixel p = pixel_at(out, x, 0);
    EXPECT_EQ(p.r, x * 100);
    EXPECT_EQ(p.g, x * 100);
    EXPECT_EQ(p.b, x * 100);
    EXPECT_EQ(p.a, alphas[x]);
  }
}

TEST_F(SignatureTest, WideScanIsScaledWithItsInkKept) {
  // Black on the left half, white on the right half.
  const fs::path path = write("wide.jpeg", encode(1200, 400, 3, true, [](int x, int) {
                                // After scaling by 900/1200 the black-white edge falls near x =
                                // 450, so x = 100 is well inside the ink and x = 800 is inside the
                                // paper.
                                return x < 600 ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255};
                              }));
  const files::RgbaImage out = decode_answer(prepare(path));
  ASSERT_EQ(out.width, 900);
  ASSERT_EQ(out.height, 300);
  EXPECT_EQ(pixel_at(out, 100, 150).a, 255);
  EXPECT_LT(pixel_at(out, 100, 150).r, 20);
  EXPECT_EQ(pixel_at(out, 800, 150).a, 0);
}

TEST_F(SignatureTest, ContentDecidesTheDecoderNotTheName) {
  const fs::path jpeg_named_png = write("photo.png", encode(8, 8, 3, true, [](int, int) {
                                          return Pixel{0, 0, 0, 255};
                                        }));
  // The name says PNG but the bytes are JPEG, and it still decodes. Text and GIF bytes under a
  // .png name are both refused, so GIF is not accepted by content either.
  EXPECT_EQ(decode_answer(prepare(jpeg_named_png)).width, 8);

  EXPECT_EQ(refuse(write("notes.png", "this is not an image\n")), "Could not read that image");
  EXPECT_EQ(refuse(write("gif.png", "GIF89a\x01\x00\x01\x00\x00\x00\x00;")),
            "Could not read that image");
}

TEST_F(SignatureTest, RefusalsComeInTheirOrder) {
  const fs::path gif = write("sig.gif", "GIF89a");
  EXPECT_EQ(refuse(gif), "Use a PNG or JPG image");
  // The file does not exist, yet the answer is the format message, because the name is checked
  // before any file access.
  EXPECT_EQ(refuse(dir_.path() / "missing.gif"), "Use a PNG or JPG image")
      << "the name is checked before the file is looked at";
  // Once the name passes, the file system's own error text is passed through, both for a missing
  // file and for a folder.
  EXPECT_EQ(refuse(dir_.path() / "missing.png"), "No such file or directory");
  fs::create_directories(dir_.path() / "folder.png");
  EXPECT_EQ(refuse(dir_.path() / "folder.png"), "Is a directory");
}

TEST_F(SignatureTest, SizeLimitIsFifteenMillionBytes) {
  const fs::path at_limit = write("at.png", "");
  // resize_file fills the file with zero bytes. Exactly 15,000,000 passes the size check and then
  // fails only at decoding.
  fs::resize_file(at_limit, 15'000'000);
  EXPECT_EQ(refuse(at_limit), "Could not read that image") << "passes the size check";

  const fs::path over = write("over.png", "");
  fs::resize_file(over, 15'000'001);
  EXPECT_EQ(refuse(over), "Image too large \u2014 keep it under 15 MB");
}

}  // namespace

}  // namespace quorvi::testing
