// Files made to break the file commands: crafted images, and (below) full
// and unwritable destinations.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/signature.h"
#include "store/sqlite.h"
#include "support/command_fixture.h"

namespace quorvi::testing {
namespace {

namespace fs = std::filesystem;

// A backup holds every page of the ledger as it is; the engine's copy only
// counts on in the header: the change counter, the schema cookie and the
// version-valid-for number.
bool same_database(std::string copy, std::string original) {
  for (std::string* bytes : {&copy, &original}) {
    for (const std::size_t counter : {24u, 40u, 92u}) {
      if (bytes->size() >= counter + 4) bytes->replace(counter, 4, 4, '\0');
    }
  }
  return copy == original;
}

class HostileImageTest : public CommandTest {
 protected:
  // Prepares `bytes` as the signature file `name` in a child process with a
  // small address space (in_small_process, below): the command's error text,
  // or "(accepted)". Fails the test when that took 2 s or more.
  std::string prepare_in_small_process(const std::string& name, const std::string& bytes);
};

// A JPEG whose Huffman table claims more codes (here 16 × 32 = 512) than a
// table holds (256): the decoder as shipped wrote past its tables. Under the
// sanitizer build the overrun itself fails the test.
TEST_F(HostileImageTest, JpegHuffmanTableWithTooManyCodesIsRefused) {
  std::string jpeg = "\xFF\xD8";  // start of image
  jpeg += "\xFF\xC4";             // Huffman table segment
  const int length = 2 + 1 + 16 + 512;
  jpeg += static_cast<char>(length >> 8);
  jpeg += static_cast<char>(length & 0xFF);
  jpeg += '\0';                      // DC table 0
  jpeg += std::string(16, '\x20');   // 32 codes of every length
  jpeg += std::string(512, '\x01');  // their symbols
  jpeg += "\xFF\xD9";
  const fs::path path = dir_.path() / "signature.jpg";
  write_bytes(path, jpeg);
  EXPECT_EQ(error("process_signature_image", {{"path", path.string()}}),
            "Could not read that image");
}

// A JPEG (found by the signature fuzzer) whose entropy-coded data meets a
// marker in the middle of a code: stb's bit reader then ran its bit count
// below zero and shifted by 32 and more. Under the sanitizer build that
// undefined shift itself fails the test; everywhere the answer is one of the
// command's own.
TEST_F(HostileImageTest, JpegWhoseDataEndsInsideACodeIsDecodedWithoutUndefinedShifts) {
  const fs::path path = dir_.path() / "signature.jpg";
  fs::copy_file(std::string(QUORVI_TEST_FIXTURES) + "/jpeg_data_ends_mid_code.jpg", path);
  const commands::Reply reply = call("process_signature_image", {{"path", path.string()}});
  EXPECT_TRUE(reply.ok || reply.error == "Could not read that image") << reply.error;
}

// Big-endian fields of the image headers below.
std::string be16(int v) {
  return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
std::string be32(std::uint32_t v) {
  return be16(static_cast<int>(v >> 16)) + be16(static_cast<int>(v & 0xFFFF));
}

// A PNG whose header claims `width` × `height` pixels (8-bit grey unless
// told); what follows it does not matter, as the header alone must refuse it.
std::string png_claiming(std::uint32_t width, std::uint32_t height, char depth = 8,
                         char colour = 0) {
  std::string png = "\x89PNG\r\n\x1a\n";
  png += be32(13) + "IHDR" + be32(width) + be32(height);
  png += std::string(1, depth) + std::string(1, colour) + std::string(3, '\0') +
         be32(0);  // CRC not checked
  png += be32(0) + "IEND" + be32(0);
  return png;
}

// A baseline JPEG of `side` × `side` grey pixels in about 150 bytes: its one
// Huffman code of each table decodes every block from zero bits, so the
// decoder makes the whole image (3.6 GB at 60,000) out of nothing.
// `before_frame` stands between the quantisation table and the frame header.
std::string jpeg_bomb(int side = 60000, const std::string& before_frame = "") {
  std::string j = "\xFF\xD8";
  j += "\xFF\xDB" + be16(67) + std::string(1, '\0') + std::string(64, '\x01');
  j += before_frame;
  j += "\xFF\xC0" + be16(11) + "\x08" + be16(side) + be16(side) + "\x01\x01\x11" +
       std::string(1, '\0');
  for (const char table : {'\x00', '\x10'}) {  // DC 0, AC 0: one code of length 1, symbol 0
    j += "\xFF\xC4" + be16(20) + std::string(1, table) + "\x01" + std::string(15, '\0') +
         std::string(1, '\0');
  }
  j += "\xFF\xDA" + be16(8) + "\x01\x01" + std::string(1, '\0') + std::string(1, '\0') + "\x3F" +
       std::string(1, '\0');
  j += std::string(8, '\0') + "\xFF\xD9";
  return j;
}

// A JPEG of `width` × `height` pixels in `components` components, all at
// full resolution, that holds no entropy-coded data at all: the one code of
// each Huffman table is decoded from zero bits, the AC table's as `ac`
// (0: the block ends; 1: one more coefficient of the band). After the
// frame come `scans` scans of coefficients ss..se with successive
// approximation `ah` (a refinement when 1), one component each in turn; a
// progressive frame starts with its DC scan of all components. Each scan
// takes 14 bytes of the file and costs the decoder every block it covers.
struct ScanPlan {
  int width, height, components;
  bool progressive;
  int scans, ss, se, ah;
  char ac;
};
std::string jpeg_of_scans(const ScanPlan& p) {
  std::string j = "\xFF\xD8";
  j += "\xFF\xDB" + be16(67) + std::string(1, '\0') + std::string(64, '\x01');
  j += (p.progressive ? "\xFF\xC2" : "\xFF\xC0") + be16(8 + 3 * p.components) + "\x08" +
       be16(p.height) + be16(p.width) + std::string(1, static_cast<char>(p.components));
  for (int c = 1; c <= p.components; ++c) {
    j += std::string(1, static_cast<char>(c)) + "\x11" + std::string(1, '\0');
  }
  for (const auto& [table, symbol] : {std::pair{'\x00', '\0'}, std::pair{'\x10', p.ac}}) {
    j += "\xFF\xC4" + be16(20) + std::string(1, table) + "\x01" + std::string(15, '\0') +
         std::string(1, symbol);
  }
  const auto scan = [&j](std::vector<int> components, int ss, int se, int ah) {
    j += "\xFF\xDA" + be16(6 + 2 * static_cast<int>(components.size())) +
         std::string(1, static_cast<char>(components.size()));
    for (const int c : components) j += std::string(1, static_cast<char>(c)) + std::string(1, '\0');
    j += std::string(1, static_cast<char>(ss)) + std::string(1, static_cast<char>(se)) +
         std::string(1, static_cast<char>(ah << 4)) + std::string(4, '\0');
  };
  if (p.progressive) {
    std::vector<int> all;
    for (int c = 1; c <= p.components; ++c) all.push_back(c);
    scan(all, 0, 0, 0);
  }
  for (int i = 0; i < p.scans; ++i) scan({1 + i % p.components}, p.ss, p.se, p.ah);
  return j + "\xFF\xD9";
}

// Runs `body` in a child process whose address space is capped at 1.5 GB
// (not under AddressSanitizer, which reserves far more), so an image that
// would fill the memory fails there and not in the test; gives the text the
// child wrote, "(no answer)" when it died or gave none within 30 s.
template <typename Body>
std::string in_small_process(Body body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "(pipe failed)";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit limit{1536ull << 20, 1536ull << 20};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    ::alarm(30);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = e.what();
    }
    (void)!::write(pipe_fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string out;
  char buffer[512];
  ssize_t n = 0;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out.empty() ? "(no answer)" : out;
}

std::string HostileImageTest::prepare_in_small_process(const std::string& name,
                                                       const std::string& bytes) {
  const fs::path path = dir_.path() / name;
  write_bytes(path, bytes);
  const auto started = std::chrono::steady_clock::now();
  const std::string answer = in_small_process([&] {
    const commands::Reply reply = call("process_signature_image", {{"path", path.string()}});
    return reply.ok ? std::string("(accepted)") : reply.error;
  });
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  return answer;
}

// Images whose header claims more pixels than any signature has are
// refused from the header, before a byte of pixels is made.
TEST_F(HostileImageTest, ImagesClaimingHugeSizesAreRefusedBeforeDecoding) {
  const std::string too_large = "Image too large \u2014 keep it under 15 MB";
  const struct {
    const char* name;
    std::string bytes;
    std::string answer;
  } cases[] = {
      {"wide.png", png_claiming(1'000'000, 60), too_large},
      {"square.png", png_claiming(8000, 8000), too_large},
      // A side past the 16,777,216 pixels the decoder reads at all.
      {"tall.png", png_claiming(2, 30'000'000), "Could not read that image"},
      {"bomb.jpg", jpeg_bomb(), too_large},
      // The decoder skips any byte between segments that does not start a
      // marker, as it skips fill bytes: one such byte (or a run of fill
      // bytes) before the frame header must not hide its 16,000 × 16,000.
      {"padded.jpg", jpeg_bomb(16000, std::string(1, '\0')), too_large},
      {"padded_text.jpg", jpeg_bomb(16000, "scanner"), too_large},
      {"filled.jpg", jpeg_bomb(16000, "\xFF\xFF\xFF"), too_large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(prepare_in_small_process(c.name, c.bytes), c.answer);
  }
}

// A scan costs the decoder every block it covers, however few bytes it
// takes: a 14 KB file of a 7000 × 7000 frame and a thousand refinement
// scans took 50 s (and 380 MB). The decoder's work is bounded: a file that
// asks for more is refused before the scan past the bound runs, whatever
// kind of scans it holds, while a small image may have many scans. Memory
// is bounded from the header alone: a frame whose planes and coefficients
// would take more than the bound is refused before any of it is made.
TEST_F(HostileImageTest, JpegScansAndPlanesAreDecodedWithinTheirBounds) {
  const std::string unreadable = "Could not read that image";
  const std::string too_large = "Image too large \u2014 keep it under 15 MB";
  // Blocks of 800 × 800 pixels: 10,000; its DC scan costs 2 a block, each
  // refinement of the whole band 64 a block.
  const long long at_bound = (files::kMaxJpegWork - 10'000 * 2) / (10'000 * 64);
  const struct {
    const char* name;
    ScanPlan plan;
    std::string answer;
  } cases[] = {
      {"a thousand refinements of 7000 x 7000",
       {7000, 7000, 1, true, 1000, 1, 63, 1, 0},
       unreadable},
      {"a baseline frame decoded again and again",
       {3000, 3000, 3, false, 300, 0, 63, 0, 0},
       unreadable},
      {"first scans of the whole band, again and again",
       {4000, 4000, 1, true, 100, 1, 63, 0, 0},
       unreadable},
      {"refinements up to the bound",
       {800, 800, 1, true, static_cast<int>(at_bound), 1, 63, 1, 0},
       "(accepted)"},
      {"one refinement past the bound",
       {800, 800, 1, true, static_cast<int>(at_bound) + 1, 1, 63, 1, 0},
       unreadable},
      {"a thousand refinements of a small image",
       {256, 256, 1, true, 1000, 1, 63, 1, 0},
       "(accepted)"},
      {"a colour frame of the usual baseline scans",
       {2000, 1500, 3, false, 3, 0, 63, 0, 0},
       "(accepted)"},
      {"a progressive frame of four colours in full",
       {6000, 6000, 4, true, 0, 0, 0, 0, 0},
       too_large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(prepare_in_small_process("signature.jpg", jpeg_of_scans(c.plan)), c.answer);
  }
  // A 16-bit PNG is held twice at 8 bytes an RGBA pixel before it is made
  // 8-bit: 6000 x 6000 of them is refused from its header.
  EXPECT_EQ(prepare_in_small_process("deep.png", png_claiming(6000, 6000, 16, 6)), too_large);
  EXPECT_EQ(prepare_in_small_process("deep.png", png_claiming(6000, 6000, 8, 6)), unreadable)
      << "at 8 bits the same header passes, and the missing data is what fails";
}

// A PNG of `width` × `height` black pixels (1-bit grey), interlaced or not,
// whose compressed data inflates to its rows followed by `extra` zero bytes.
std::string black_png(std::uint32_t width, std::uint32_t height, bool interlaced,
                      std::size_t extra) {
  std::size_t inflated = extra;
  const auto add_rows = [&](std::uint32_t w, std::uint32_t h) {
    if (w > 0 && h > 0) inflated += static_cast<std::size_t>(h) * (1 + (w + 7) / 8);
  };
  if (!interlaced) {
    add_rows(width, height);
  } else {
    // Adam7: each pass's first column and row and its steps.
    const std::uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : passes) {
      add_rows(width > p[0] ? (width - p[0] + p[2] - 1) / p[2] : 0,
               height > p[1] ? (height - p[1] + p[3] - 1) / p[3] : 0);
    }
  }
  // Every row is filter 0 and zero bits: all of it is zero bytes.
  z_stream stream{};
  deflateInit(&stream, 9);
  const std::string zeros(1 << 20, '\0');
  std::string packed;
  char out[1 << 16];
  std::size_t left = inflated;
  int flush = Z_NO_FLUSH;
  do {
    const std::size_t now = std::min(left, zeros.size());
    left -= now;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(now);
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = sizeof out;
      deflate(&stream, flush);
      packed.append(out, sizeof out - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);

  const auto chunk = [](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<std::uint32_t>(data.size())) + body +
           be32(static_cast<std::uint32_t>(crc));
  };
  std::string ihdr = be32(width) + be32(height) + std::string("\x01\x00\x00\x00", 4);
  ihdr += static_cast<char>(interlaced ? 1 : 0);
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) + chunk("IDAT", packed) + chunk("IEND", "");
}

// The inflater of the decoder made room for all the data a PNG carries,
// however little of it the header's rows can use: 64 MB of zeros in 64 KB
// for one pixel (a megabyte of file took a gigabyte and three seconds, and
// was accepted). Data past what any image of that header needs is refused;
// a valid interlaced image, which needs more than its rows without
// interlacing, and a little data left over still decode.
TEST_F(HostileImageTest, PngDataPastWhatItsRowsNeedIsRefusedBeforeItFillsTheMemory) {
  const struct {
    const char* name;
    std::string bytes;
    std::string answer;
  } cases[] = {
      {"one pixel with 64 MB of data", black_png(1, 1, false, 64 << 20),
       "Could not read that image"},
      {"one pixel", black_png(1, 1, false, 0), "(accepted)"},
      {"one pixel with a little left over", black_png(1, 1, false, 1000), "(accepted)"},
      // Half as much data again as its rows take without interlacing.
      {"interlaced, narrow and tall", black_png(9, 100'000, true, 0), "(accepted)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(prepare_in_small_process("signature.png", c.bytes), c.answer);
  }
}

// A ledger larger than any free space the cases below leave: a business
// profile with a scanned signature is this big in real use. Each failing
// command must answer an error text and leave the ledger, "last_backup" and
// the destination as they were: in particular no half-written backup that
// could later pass for a good one.
class LedgerOnDiskTest : public CommandTest {
 protected:
  void SetUp() override {
    ok("create_receipt", {{"input", receipt_input("Rede Zir")}});
    ok("create_receipt", {{"input", receipt_input("Anaya Kulkarni", 2500)}});
    ok("set_setting", {{"key", "business_profile"}, {"value", std::string(96 * 1024, 'x')}});
    ok("set_setting", {{"key", "last_backup"}, {"value", "2026-01-01"}});
    ledger_ = read_bytes(live_db());
  }

  Json ok_on(const platform::App& app, std::string_view name, const Json& args = Json::object()) {
    commands::CallBody body;
    body.object = args;
    commands::Reply reply = commands::invoke_command(app, name, body);
    EXPECT_TRUE(reply.ok) << name << ": " << reply.error;
    return commands::reply_json(reply);
  }

  fs::path live_db() const { return data_dir() / "receipts.db"; }

  // The ledger is untouched, byte for byte, and still says the old day.
  void expect_ledger_unchanged() {
    EXPECT_TRUE(read_bytes(live_db()) == ledger_) << "the database file changed";
    EXPECT_EQ(ok("get_setting", {{"key", "last_backup"}}), "2026-01-01");
    ledger_ = read_bytes(live_db());  // the read above may not change it either
  }

  std::string ledger_;
};

// A small file system of its own (tmpfs, mounted when the test runs as root)
// that fills up, and a read-only one.
class FullDiskTest : public LedgerOnDiskTest {
 protected:
  static constexpr std::size_t kSmallBytes = 1024 * 1024;

  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "full-disk cases need root to mount a small tmpfs; skipped";
    }
    small_ = dir_.path() / "small";
    read_only_ = dir_.path() / "read-only";
    if (const std::string why =
            mount_tmpfs(small_, "size=1m", 0) + mount_tmpfs(read_only_, "size=64k", MS_RDONLY);
        !why.empty()) {
      GTEST_SKIP() << "full-disk cases skipped: " << why;
    }
    LedgerOnDiskTest::SetUp();
  }

  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  }

  // Empty when mounted, else why not (a container may forbid mounting).
  std::string mount_tmpfs(const fs::path& at, const char* options, unsigned long flags) {
    fs::create_directories(at);
    if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | flags, options) != 0) {
      return "mount tmpfs on " + at.string() + ": " + std::strerror(errno) + "; ";
    }
    mounts_.push_back(at);
    return {};
  }

  // Leaves exactly `free_bytes` (rounded down to whole pages) of `small_`
  // free, by a filler file.
  void leave_free(std::size_t free_bytes) {
    const fs::path filler = small_ / ".filler";
    fs::remove(filler);
    write_bytes(filler, std::string(kSmallBytes - free_bytes, '\0'));
  }

  fs::path small_;
  fs::path read_only_;
  std::vector<fs::path> mounts_;
};

// The copy runs out of room at every point of the file in turn: each time
// the answer is the file system's text and nothing is left under a name of
// its own; once there is room, the copy is whole and the day is recorded.
TEST_F(FullDiskTest, BackupThatRunsOutOfRoomAnywhereLeavesNoFileAndKeepsTheLastDay) {
  int failures = 0;
  for (std::size_t free = 0;; free += 16 * 1024) {
    ASSERT_LT(free, kSmallBytes) << "the backup never fitted";
    leave_free(free);
    const commands::Reply reply = call("backup_db", {{"destDir", small_.string()}});
    if (reply.ok) {
      const fs::path backup = reply.value.get<std::string>();
      EXPECT_TRUE(same_database(read_bytes(backup), ledger_)) << "the backup is not a whole copy";
      EXPECT_EQ(ok("get_setting", {{"key", "last_backup"}}), "2026-12-16");
      break;
    }
    ++failures;
    EXPECT_EQ(reply.error, "No space left on device") << free << " bytes free";
    EXPECT_EQ(file_names(small_), std::set<std::string>{".filler"}) << free << " bytes free";
    expect_ledger_unchanged();
  }
  EXPECT_GE(failures, 5) << "the cases did not fill the disk at several points";
}

TEST_F(FullDiskTest, ExportAndPdfIntoAFullDiskAnswerTheErrorAndKeepTheLedger) {
  leave_free(4096);
  const fs::path pdf = small_ / "receipt.pdf";
  EXPECT_EQ(error("save_pdf", {{"path", pdf.string()}, {"data", std::vector<int>(64 * 1024, 37)}}),
            "No space left on device");
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(file_names(small_), std::set<std::string>{".filler"});

  leave_free(0);
  EXPECT_NE(call("export_xlsx", {{"path", (small_ / "ledger.xlsx").string()}}).error, "");
  expect_ledger_unchanged();
}

// The receipt rows of a workbook as openpyxl reads it, or -1 when it cannot.
int workbook_receipt_rows(const fs::path& xlsx) {
  const std::string command =
      "/usr/bin/python3 -c 'import openpyxl, sys; "
      "print(openpyxl.load_workbook(sys.argv[1])[\"Receipts\"].max_row - 1)' '" +
      xlsx.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[64] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  const int status = ::pclose(pipe);
  return status == 0 && n > 0 ? std::atoi(buffer) : -1;
}

// The system's temporary folder is full (the small file system, named by
// every variable a library looks at): the workbook is still written whole,
// as it is staged beside its destination.
TEST_F(FullDiskTest, ExportWithAFullTemporaryFolderWritesTheWholeWorkbook) {
  leave_free(0);
  const fs::path xlsx = dir_.path() / "ledger.xlsx";
  std::map<std::string, std::string> saved;
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
    if (const char* v = std::getenv(name)) saved[name] = v;
    ::setenv(name, small_.c_str(), 1);
  }
  const commands::Reply reply = call("export_xlsx", {{"path", xlsx.string()}});
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
    if (saved.contains(name)) {
      ::setenv(name, saved[name].c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  EXPECT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(workbook_receipt_rows(xlsx), 2) << "the workbook is not whole";
  EXPECT_EQ(file_names(dir_.path()).count("ledger.xlsx"), 1u);
  expect_ledger_unchanged();
}

// An earlier good export at the path stays as it was whenever the new one
// runs out of room, at every point of writing it; nothing else is left.
TEST_F(FullDiskTest, ExportThatRunsOutOfRoomKeepsTheEarlierExport) {
  const fs::path xlsx = small_ / "ledger.xlsx";
  ASSERT_EQ(ok("export_xlsx", {{"path", xlsx.string()}}), 2);
  const std::string earlier = read_bytes(xlsx);
  for (int i = 0; i < 40; ++i) {
    ok("create_receipt", {{"input", receipt_input("Later " + std::to_string(i))}});
  }
  ledger_ = read_bytes(live_db());
  int failures = 0;
  std::map<std::string, int> seen;
  for (std::size_t free = 0;; free += 4096) {
    ASSERT_LT(free, kSmallBytes - 2 * earlier.size()) << "the export never fitted";
    leave_free(free);
    const commands::Reply reply = call("export_xlsx", {{"path", xlsx.string()}});
    if (reply.ok) {
      EXPECT_EQ(reply.value, 42);
      EXPECT_EQ(workbook_receipt_rows(xlsx), 42);
      break;
    }
    ++failures;
    ++seen[reply.error];
    EXPECT_TRUE(read_bytes(xlsx) == earlier) << "the earlier export changed, " << free << " free";
    EXPECT_EQ(file_names(small_), (std::set<std::string>{".filler", "ledger.xlsx"}))
        << free << " bytes free";
    EXPECT_NE(reply.error, "");
    expect_ledger_unchanged();
  }
  EXPECT_GE(failures, 3) << "the cases did not fill the disk at several points";
  for (const auto& [text, times] : seen)
    std::printf("export on a full disk: %d x %s\n", times, text.c_str());
}

// Paths that are not what a file command expects: a name with a NUL in it,
// a FIFO or a device where a file is read or replaced.
class HostilePathTest : public LedgerOnDiskTest {
 protected:
  // A FIFO nobody writes to: reading it would wait forever, so a helper
  // opens its other end after two seconds, and the test measures that the
  // command answered long before.
  fs::path fifo(const char* name) {
    const fs::path path = dir_.path() / name;
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  std::string timed_error(std::string_view command, const Json& args, const fs::path& fifo) {
    std::thread unblock([fifo] {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
    const auto started = std::chrono::steady_clock::now();
    const std::string text = call(command, args).error;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1))
        << command << " waited on the FIFO";
    unblock.join();
    return text;
  }
};

TEST_F(HostilePathTest, AFifoIsNeverReadAsABackupOrASignature) {
  const fs::path backup = fifo("backup.db");
  EXPECT_EQ(timed_error("restore_db", {{"srcPath", backup.string()}}, backup),
            "Not a valid backup file");
  const fs::path image = fifo("signature.png");
  EXPECT_EQ(timed_error("process_signature_image", {{"path", image.string()}}, image),
            "Could not read that image");
  expect_ledger_unchanged();
}

TEST_F(HostilePathTest, ANulInAnyPathIsRefusedAndNothingIsWritten) {
  const std::string folder = dir_.path().string();
  const std::string nul("\0", 1);
  const std::string pdf = folder + "/x.pdf" + nul + ".txt";
  const std::string xlsx = folder + "/x.xlsx" + nul + ".txt";
  const std::string text = "File names cannot hold a NUL character";
  EXPECT_EQ(error("save_pdf", {{"path", pdf}, {"data", {37, 80, 68, 70}}}), text);
  EXPECT_EQ(error("export_xlsx", {{"path", xlsx}}), text);
  EXPECT_EQ(error("backup_db", {{"destDir", folder + nul + "/elsewhere"}}), text);
  EXPECT_EQ(error("restore_db", {{"srcPath", folder + "/b.db" + nul}}), text);
  EXPECT_EQ(error("process_signature_image", {{"path", folder + "/s" + nul + ".png"}}), text);
  EXPECT_FALSE(fs::exists(folder + "/x.pdf"));
  EXPECT_FALSE(fs::exists(folder + "/x.xlsx"));
  expect_ledger_unchanged();
}

// A PDF or a workbook saved onto a FIFO or a device node (a real one when
// the test runs as root) answers an error and leaves the node as it was; a
// link to a regular file is still written through.
TEST_F(HostilePathTest, WhatIsNotARegularFileIsNeverReplaced) {
  std::vector<fs::path> nodes = {fifo("receipt.pdf"), fifo("ledger.xlsx")};
  if (::geteuid() == 0) {
    for (const char* name : {"null-a.pdf", "null-b.xlsx"}) {
      const fs::path node = dir_.path() / name;
      ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
      nodes.push_back(node);
    }
  }
  for (const fs::path& node : nodes) {
    SCOPED_TRACE(node.filename().string());
    const bool pdf = node.extension() == ".pdf";
    const commands::Reply reply =
        pdf ? call("save_pdf", {{"path", node.string()}, {"data", {37, 80}}})
            : call("export_xlsx", {{"path", node.string()}});
    EXPECT_EQ(reply.error, "Not a regular file");
    struct stat st {};
    ASSERT_EQ(::lstat(node.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "the node was replaced by a file";
    // Through a link the same holds.
    const fs::path link = dir_.path() / ("link-to-" + node.filename().string());
    fs::create_symlink(node, link);
    const commands::Reply through =
        pdf ? call("save_pdf", {{"path", link.string()}, {"data", {37, 80}}})
            : call("export_xlsx", {{"path", link.string()}});
    EXPECT_EQ(through.error, "Not a regular file");
    ASSERT_EQ(::lstat(node.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
  }
  const fs::path real = dir_.path() / "real.xlsx";
  write_bytes(real, "old");
  const fs::path link = dir_.path() / "link.xlsx";
  fs::create_symlink(real, link);
  EXPECT_EQ(ok("export_xlsx", {{"path", link.string()}}), 2);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(workbook_receipt_rows(real), 2);
  expect_ledger_unchanged();
}

// A folder where a file is to be written answers the file system's own
// words, whichever command meets it, and stays the folder it was with all
// it holds.
TEST_F(HostilePathTest, AFolderInPlaceOfTheFileAnswersTheFileSystemsText) {
  const fs::path pdf = dir_.path() / "receipt.pdf";
  const fs::path xlsx = dir_.path() / "ledger.xlsx";
  const fs::path backups = dir_.path() / "backups";
  const fs::path backup = backups / "receipts-backup-20261216-100000.db";
  const fs::path print = data_dir() / "prints" / "receipt-20261216-100000.pdf";
  for (const fs::path& folder : {pdf, xlsx, backup, print}) {
    fs::create_directories(folder);
    write_bytes(folder / "kept.txt", "kept");
  }
  const std::set<std::string> names = file_names(dir_.path());
  const std::string is_a_directory = std::strerror(EISDIR);
  EXPECT_EQ(error("save_pdf", {{"path", pdf.string()}, {"data", {37, 80}}}), is_a_directory);
  EXPECT_EQ(error("export_xlsx", {{"path", xlsx.string()}}), is_a_directory);
  EXPECT_EQ(error("print_pdf", {{"data", {37, 80}}}), is_a_directory);
  EXPECT_EQ(error("backup_db", {{"destDir", backups.string()}}), is_a_directory);
  for (const fs::path& folder : {pdf, xlsx, backup, print}) {
    SCOPED_TRACE(folder.filename().string());
    EXPECT_EQ(file_names(folder), std::set<std::string>{"kept.txt"});
    EXPECT_EQ(read_bytes(folder / "kept.txt"), "kept");
  }
  EXPECT_EQ(file_names(dir_.path()), names);
  EXPECT_EQ(file_names(backups), std::set<std::string>{backup.filename().string()});
  expect_ledger_unchanged();
}

// A folder nobody may write to: a read-only mount when the test runs as root
// (whom permission bits do not stop), else a folder without write permission.
class UnwritableFolderTest : public LedgerOnDiskTest {
 protected:
  void SetUp() override {
    folder_ = dir_.path() / "unwritable";
    fs::create_directories(folder_);
    if (::geteuid() == 0) {
      if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a read-only tmpfs: " << std::strerror(errno);
      }
      mounted_ = true;
      expected_ = "Read-only file system";
    } else {
      fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
      expected_ = "Permission denied";
    }
    LedgerOnDiskTest::SetUp();
  }
  void TearDown() override {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }

  fs::path folder_;
  bool mounted_ = false;
  std::string expected_;
};

TEST_F(UnwritableFolderTest, BackupExportAndPdfAnswerTheErrorAndChangeNothing) {
  const std::string folder = folder_.string();
  EXPECT_EQ(error("backup_db", {{"destDir", folder}}), expected_);
  EXPECT_EQ(error("save_pdf", {{"path", folder + "/r.pdf"}, {"data", {37, 80, 68, 70}}}),
            expected_);
  EXPECT_NE(call("export_xlsx", {{"path", folder + "/ledger.xlsx"}}).error, "");
  EXPECT_TRUE(fs::is_empty(folder_));
  expect_ledger_unchanged();
}

// A restore whose data folder runs out of room at any point (writing the
// copy, or opening it, which writes a journal) keeps the old database
// exactly as it was and leaves no temporary file beside it; so does a data
// folder that cannot be written at all.
TEST_F(FullDiskTest, RestoreIntoAFullOrReadOnlyDataFolderKeepsTheOldDatabase) {
  // A backup from before the directory existed: opening it writes (the
  // people backfill), so the disk can also fill while the restored file is
  // being brought up to date.
  const fs::path backup = dir_.path() / "backup.db";
  write_bytes(backup, ledger_);
  {
    store::Connection conn = store::Connection::open(backup.string());
    conn.exec(
        "DELETE FROM clients; UPDATE receipts SET client_id = NULL;"
        "DELETE FROM settings WHERE key = 'clients_backfilled';");
  }

  // A second ledger whose data folder is the small file system.
  platform::App small_app(small_ / "data", clock_);
  commands::CallBody create;
  create.object = {{"input", receipt_input("Meher & Sons")}};
  ASSERT_TRUE(commands::invoke_command(small_app, "create_receipt", create).ok);
  const fs::path small_db = small_ / "data" / "receipts.db";
  const std::string before = read_bytes(small_db);
  const std::set<std::string> only_the_db = {"receipts.db"};

  commands::CallBody restore;
  restore.object = {{"srcPath", backup.string()}};
  int failures = 0;
  std::map<std::string, int> seen;
  for (std::size_t free = 0;; free += 4096) {
    ASSERT_LT(free, kSmallBytes - before.size()) << "the restore never fitted";
    leave_free(free);
    const commands::Reply reply = commands::invoke_command(small_app, "restore_db", restore);
    if (reply.ok) {
      EXPECT_EQ(reply.value, 2);
      EXPECT_EQ(ok_on(small_app, "list_clients").size(), 2u) << "the backfill did not run";
      break;
    }
    ++failures;
    ++seen[reply.error];
    EXPECT_TRUE(reply.error == "No space left on device" ||
                reply.error == "database or disk is full")
        << reply.error << " with " << free << " bytes free";
    EXPECT_TRUE(read_bytes(small_db) == before) << "the old database changed";
    EXPECT_EQ(file_names(small_ / "data"), only_the_db) << free << " bytes free";
  }
  EXPECT_GE(failures, 5) << "the cases did not fill the disk at several points";
  for (const auto& [text, times] : seen)
    std::printf("restore on a full disk: %d x %s\n", times, text.c_str());

  write_bytes(small_db, before);
  fs::remove(small_ / ".filler");
  ASSERT_EQ(::mount(nullptr, small_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  EXPECT_EQ(commands::invoke_command(small_app, "restore_db", restore).error,
            "Read-only file system");
  EXPECT_TRUE(read_bytes(small_db) == before) << "the old database changed";
  EXPECT_EQ(file_names(small_ / "data"), only_the_db);
}

}  // namespace
}  // namespace quorvi::testing
