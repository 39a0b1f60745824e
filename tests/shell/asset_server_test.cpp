/*
 * Tests the serving of the page's files from a table of Brotli-compressed entries kept in key
 * order. FixtureTable builds small tables the way the build builds the real one. serve_asset turns
 * a request path into the stored entry it picks, its status, decompressed body, content type and
 * headers, and falls back to /index.html for anything unmatched. content_type_for,
 * AssetTable::find and decompress are checked alone. The last group opens embedded_assets(), the
 * table built into this executable, and compares it with the built page directory on disk: order,
 * bytes, fonts, references, script imports and the update manifest address.
 */
#include "shell/asset_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "shell/asset_table.h"

namespace quorvi::shell {
namespace {

// Passed to serve_asset and echoed back in the Access-Control-Allow-Origin header.
constexpr std::string_view kOrigin = "app://localhost";

// A small table made the way the build makes the real one.
class FixtureTable {
 public:
  using Files = std::vector<std::pair<std::string, std::string>>;
  // Sorts the files by key, as the embedded table is sorted. Each Asset holds views into the three
  // vectors, so it is made only after all three have stopped growing: a later push_back could move
  // the strings and leave earlier views dangling.
  explicit FixtureTable(Files files) {
    std::sort(files.begin(), files.end());
    for (auto& [key, bytes] : files) {
      keys_.push_back(key);
      originals_.push_back(bytes);
      stored_.push_back(compress(bytes));
    }
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      // The original size is kept beside the compressed bytes so decompress can check what it
      // inflates.
      entries_.push_back(Asset{keys_[i], stored_[i], originals_[i].size()});
    }
  }
  // The returned table refers to this fixture's storage, so the fixture must outlive every table
  // and response taken from it.
  AssetTable table() const { return AssetTable(entries_); }

  static std::string compress(const std::string& bytes) {
    // Starts from the encoder's worst-case bound plus slack; quality 5 and the default window.
    // size is in/out: the call writes the real length into it, and the resize trims to that.
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
    std::string out(size, '\0');
    // EXPECT_TRUE rather than ASSERT: this is not a void function returning nothing, so a failed
    // compress is reported and the test goes on.
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                      reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(out.data())));
    out.resize(size);
    return out;
  }

 private:
  // Stable storage: the entries point into these.
  std::vector<std::string> keys_, originals_, stored_;
  std::vector<Asset> entries_;
};

// Bytes from a literal, embedded NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  // N - 1 drops the literal's terminating NUL; the length is passed explicitly so embedded NULs
  // are kept, where a bare char pointer would stop at the first one.
  return std::string(literal, N - 1);
}

const std::string kPage = "<!doctype html><html><body><div id=\"root\"></div></body></html>";

FixtureTable page_fixture() {
  return FixtureTable(FixtureTable::Files{
      {"/index.html", kPage},
      {"/assets/index-Ab12.js", "console.log('app')"},
      {"/assets/index-Cd34.css", "body{}"},
      {"/about.html", "<p>about</p>"},
      {"/guide/index.html", "<p>guide</p>"},
      {"/my file.txt", "spaced"},
      {"/logo.svg", "<svg/>"},
      {"/fonts/NotoSans-Regular.ttf", bytes("\x00\x01\x00\x00glyphs")},
  });
}

// An unmatched path still answers 200 with /index.html, so a screen's own address loads the page.
// Exact key, one dropped trailing slash, then the key + ".html" and + "/index.html" are tried
// after percent-decoding; case and extension are never guessed.
TEST(AssetServer, ResolvesRequestPathsByTheLookupAndFallbackRules) {
  const FixtureTable fixture = page_fixture();
  struct Row {
    std::string path;
    std::string served;
  };
  const std::vector<Row> rows = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-Ab12.js", "/assets/index-Ab12.js"},
      {"/assets/index-Ab12.js/", "/assets/index-Ab12.js"},  // one trailing slash dropped
      {"/about", "/about.html"},                            // path + ".html"
      {"/guide", "/guide/index.html"},                      // path + "/index.html"
      {"/guide/", "/guide/index.html"},
      {"/my%20file.txt", "/my file.txt"},  // percent-decoded
      {"/assets%2Findex-Ab12.js", "/assets/index-Ab12.js"},
      {"/receipts", "/index.html"},  // a screen's address: the page
      {"/receipts/42/edit", "/index.html"},
      {"/Assets/index-Ab12.js", "/index.html"},  // keys are case-sensitive
      {"/INDEX.HTML", "/index.html"},
      {"/about.HTML", "/index.html"},
      {"/assets/index-Ab12", "/index.html"},  // no extension guessing
      {"/guide//", "/index.html"},            // only one slash is dropped
      {"/%zz", "/index.html"},                // a broken escape stays literal
  };
  for (const Row& row : rows) {
    const AssetResponse response = serve_asset(fixture.table(), row.path, kOrigin);
    EXPECT_EQ(response.status, 200) << "path " << row.path;
    EXPECT_EQ(response.key, row.served) << "path " << row.path;
  }
}

TEST(AssetServer, ServesTheStoredBytesUnchangedWithTypeAndOriginHeaders) {
  const FixtureTable fixture = page_fixture();
  const AssetResponse page = serve_asset(fixture.table(), "/", kOrigin);
  // The body is the decompressed original, byte for byte.
  EXPECT_EQ(page.body, kPage);  // no policy or nonce injected
  EXPECT_EQ(page.content_type, "text/html");
  const std::vector<std::pair<std::string, std::string>> expected_headers = {
      {"Access-Control-Allow-Origin", "app://localhost"}, {"Content-Type", "text/html"}};
  // Exactly these two headers, in this order.
  EXPECT_EQ(page.headers, expected_headers);

  const AssetResponse font = serve_asset(fixture.table(), "/fonts/NotoSans-Regular.ttf", kOrigin);
  EXPECT_EQ(font.body, bytes("\x00\x01\x00\x00glyphs"));
  EXPECT_EQ(font.content_type, "font/ttf");
}

// Without /index.html there is nothing to fall back to, so a miss is a 404 with an empty body.
TEST(AssetServer, ATableWithoutThePageAnswersNotFound) {
  const FixtureTable fixture(FixtureTable::Files{{"/app.js", "x"}});
  const AssetResponse response = serve_asset(fixture.table(), "/missing", kOrigin);
  EXPECT_EQ(response.status, 404);
  EXPECT_TRUE(response.body.empty());
}

// content_type_for looks at the leading bytes first, so a .bin or extension-less key can still get
// an image type; otherwise the extension decides, and anything unknown is
// application/octet-stream. An empty .js still gets text/javascript from its extension.
TEST(AssetServer, ContentTypesComeFromTheBytesWhereTheyShowTheirKind) {
  struct Row {
    std::string key;
    std::string bytes;
    std::string type;
  };
  const std::vector<Row> rows = {
      {"/a.woff2", bytes("wOF2\x00\x01"), "font/woff2"},
      {"/a.woff", bytes("wOFF\x00\x01"), "font/woff"},
      {"/a.ttf", bytes("\x00\x01\x00\x00"), "font/ttf"},
      {"/a.bin", bytes("\x00\x00\x01\x00"), "image/x-icon"},
      {"/a.otf", "OTTO....", "font/otf"},
      {"/picture.bin", "\x89PNG\r\n\x1a\n....", "image/png"},  // bytes beat the name
      {"/photo", "\xff\xd8\xff\xe0", "image/jpeg"},
      {"/anim.gif", "GIF89a..", "image/gif"},
      {"/i.webp", bytes("RIFF\x10\x00\x00\x00WEBPVP8 "), "image/webp"},
      {"/i.riff", bytes("RIFX\x10\x00\x00\x00WEBPVP8 "), "application/octet-stream"},
      {"/index.html", "<!doctype html>", "text/html"},
      {"/assets/index-x.js", "export {}", "text/javascript"},
      {"/assets/index-x.css", "body{}", "text/css"},
      {"/logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
      {"/data.json", "{}", "application/json"},
      {"/notes", "plain words", "application/octet-stream"},
      {"/empty.js", "", "text/javascript"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(content_type_for(row.key, row.bytes), row.type) << "key " << row.key;
  }
}

// find matches the whole key exactly: a prefix, a longer extension, another case or a key without
// the leading slash all miss.
TEST(AssetTable, LooksKeysUpExactly) {
  const FixtureTable fixture(FixtureTable::Files{{"/a", "1"}, {"/a.js", "2"}, {"/b", "3"}});
  const AssetTable table = fixture.table();
  for (const char* key : {"/a", "/a.js", "/b"}) {
    ASSERT_NE(table.find(key), nullptr) << key;
    EXPECT_EQ(table.find(key)->key, key);
  }
  for (const char* key : {"", "/", "/A", "/a.j", "/a.jsx", "a", "/c"}) {
    EXPECT_EQ(table.find(key), nullptr) << key;
  }
}

TEST(AssetTable, DamagedStoredBytesAreAnErrorNotAWrongFile) {
  // "some bytes" is 10 bytes long. Half the stream cannot inflate, and a whole stream declared as
  // 9 bytes fails the size check: both throw rather than returning short or wrong bytes.
  const std::string stored = FixtureTable::compress("some bytes");
  const Asset truncated{"/x", std::string_view(stored).substr(0, stored.size() / 2), 10};
  EXPECT_THROW(decompress(truncated), std::runtime_error);
  const Asset wrong_size{"/x", stored, 9};
  EXPECT_THROW(decompress(wrong_size), std::runtime_error);
}

// --- the table built into this executable ---------------------------------

std::string read_file(const std::string& path) {
  // Binary mode, so the bytes compared are the file's exact bytes with no newline translation.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

TEST(EmbeddedAssets, HoldTheBuiltPageSortedAndIntact) {
  // embedded_assets() is the table compiled into this executable. Keys must be strictly
  // increasing, so duplicates fail too, and every entry must inflate to exactly the file under
  // QUORVI_PAGE_DIR.
  const AssetTable table = embedded_assets();
  ASSERT_FALSE(table.entries().empty());
  for (std::size_t i = 1; i < table.entries().size(); ++i) {
    EXPECT_LT(table.entries()[i - 1].key, table.entries()[i].key) << "order at " << i;
  }
  for (const Asset& asset : table.entries()) {
    const std::string bytes = decompress(asset);
    EXPECT_EQ(bytes, read_file(QUORVI_PAGE_DIR + std::string(asset.key)))
        << asset.key << " differs from the built page";
  }
}

TEST(EmbeddedAssets, CarryThePdfFontsUnderTheirFixedNames) {
  const AssetTable table = embedded_assets();
  // 4 base faces plus 9 families in 3 weights: 31 keys, each of which must be served under its own
  // key rather than falling back to the page.
  std::vector<std::string> keys = {"/fonts/NotoSans-Regular.ttf", "/fonts/NotoSans-SemiBold.ttf",
                                   "/fonts/NotoSans-Bold.ttf", "/fonts/NotoSerif-Bold.ttf"};
  // The fallback families of the other scripts of India, in the three
  // weights the receipt prints in.
  for (const char* family :
       {"NotoSansBengali", "NotoSansGurmukhi", "NotoSansGujarati", "NotoSansOriya", "NotoSansTamil",
        "NotoSansTelugu", "NotoSansKannada", "NotoSansMalayalam", "NotoNaskhArabic"}) {
    for (const char* weight : {"Regular", "SemiBold", "Bold"}) {
      keys.push_back("/fonts/" + std::string(family) + "-" + weight + ".ttf");
    }
  }
  for (const std::string& key : keys) {
    const AssetResponse response = serve_asset(table, key, kOrigin);
    EXPECT_EQ(response.key, key);
    EXPECT_EQ(response.body, read_file(QUORVI_PAGE_DIR + std::string(key))) << key;
    EXPECT_EQ(response.content_type, "font/ttf") << key;
  }
}

TEST(EmbeddedAssets, EveryFileThePageRefersToIsInTheTable) {
  const AssetTable table = embedded_assets();
  const AssetResponse page = serve_asset(table, "/", kOrigin);
  ASSERT_EQ(page.key, "/index.html");
  // Captures root-relative src and href values; the check needs at least two, one for the script
  // and one for the style sheet.
  const std::regex reference(R"re((?:src|href)="(/[^"]*)")re");
  int references = 0;
  for (auto it = std::sregex_iterator(page.body.begin(), page.body.end(), reference);
       it != std::sregex_iterator(); ++it) {
    const std::string key = (*it)[1];
    EXPECT_NE(table.find(key), nullptr) << "index.html refers to " << key;
    ++references;
  }
  EXPECT_GE(references, 2) << "the page names its script and style sheet";
}

// The script index.html loads leaves the PDF writer to a chunk of its own, which
// it imports when the first document is laid out: every script a script
// imports must be in the table, or that screen fails only in the real window.
TEST(EmbeddedAssets, EveryChunkAScriptImportsIsInTheTable) {
  const AssetTable table = embedded_assets();
  const std::string page = serve_asset(table, "/", kOrigin).body;
  // The entry script is the first script tag whose src ends in .js.
  const std::regex entry_reference(R"re(<script[^>]*src="(/[^"]*\.js)")re");
  std::smatch entry;
  ASSERT_TRUE(std::regex_search(page, entry, entry_reference)) << "index.html names no script";
  // Matches dynamic import( and static from clauses with a "./x.js" specifier, which resolves
  // against the importing script's folder.
  const std::regex import(R"re((?:import\(|from)\s*["'`](\./[^"'`]+\.js)["'`])re");
  int imports = 0;
  bool pdf_writer_in_a_chunk = false;
  for (const Asset& asset : table.entries()) {
    const std::string_view key(asset.key);
    if (!key.ends_with(".js")) continue;
    // Keeps the trailing slash: "/assets/index-x.js" gives "/assets/", and the target drops the
    // specifier's leading "./".
    const std::string folder(key.substr(0, key.rfind('/') + 1));
    const std::string script = decompress(asset);
    for (auto it = std::sregex_iterator(script.begin(), script.end(), import);
         it != std::sregex_iterator(); ++it) {
      const std::string target = folder + (*it)[1].str().substr(2);
      EXPECT_NE(table.find(target), nullptr) << asset.key << " imports " << target;
      ++imports;
    }
    // A script containing "%PDF-" is taken to carry the PDF writer: the entry script must not, and
    // at least one other script must.
    const bool writes_pdf = script.find("%PDF-") != std::string::npos;
    if (key == entry[1].str()) {
      EXPECT_FALSE(writes_pdf) << "the start screen's script carries the PDF writer";
    } else {
      pdf_writer_in_a_chunk = pdf_writer_in_a_chunk || writes_pdf;
    }
  }
  EXPECT_GT(imports, 0) << "no script imports a chunk";
  EXPECT_TRUE(pdf_writer_in_a_chunk) << "no chunk carries the PDF writer";
}

// The page fetches the release notes from the manifest the updater checks; both
// come from one build setting, so every manifest address in the embedded
// script must be the configured one.
TEST(EmbeddedAssets, ThePageFetchesTheManifestTheUpdaterChecks) {
  const AssetTable table = embedded_assets();
  // Any https address ending in /quorvi/latest.json in any embedded script must equal the
  // configured updater endpoint, and at least one such address must appear.
  const std::regex manifest(R"re(https://[^"'`\s]*/quorvi/latest\.json)re");
  int found = 0;
  for (const Asset& asset : table.entries()) {
    if (!std::string_view(asset.key).ends_with(".js")) continue;
    const std::string script = decompress(asset);
    for (auto it = std::sregex_iterator(script.begin(), script.end(), manifest);
         it != std::sregex_iterator(); ++it) {
      EXPECT_EQ(it->str(), config::updater_config().endpoint) << "in " << asset.key;
      ++found;
    }
  }
  EXPECT_GT(found, 0) << "the page's script fetches no update manifest";
}

}  // namespace
}  // namespace quorvi::shell
