/*
 * Tests the updater's parts one at a time: minisign key and signature parsing and verification
 * against signatures made here with libsodium, the built-in updater configuration, manifest
 * parsing, version ordering and grammar, replacing the executable, and the HTTPS download's
 * refusals. Signer is the one helper with state: each object holds a fresh key pair and a random
 * key id, and writes base64-wrapped public-key and signature texts from them. error_of turns an
 * Error thrown by a call into its message, or an empty string when nothing is thrown, so each test
 * compares messages directly.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "config/app_config.h"
#include "support/command_fixture.h"
#include "updater/https.h"
#include "updater/minisign.h"
#include "updater/update.h"

namespace quorvi::updater {
namespace {

std::string base64(const std::string& bytes) {
  // sodium_base64_encoded_len counts the terminating NUL that sodium_bin2base64 writes, so the
  // string is sized to include it: 3 input bytes give 4 characters plus the NUL, 5 in all, and
  // popping the NUL leaves 4.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// Only Error is caught; any other exception escapes and fails the test.
std::string error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// A signing key made for the test, writing files the way minisign does.
class Signer {
 public:
  Signer() {
    // sodium_init returns 0 on first success and 1 when already initialised, so any value of 0 or
    // more is accepted.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(public_key_, secret_key_);
    randombytes_buf(key_id_, sizeof key_id_);
  }

  // The key payload is "Ed", the 8-byte key id and the 32-byte public key; it is base64-encoded
  // under an untrusted-comment line, and that two-line text is base64-encoded again, the form
  // these tests give parse_minisign_key.
  std::string public_key_text() const {
    std::string key = "Ed" + id() + std::string(reinterpret_cast<const char*>(public_key_), 32);
    return base64("untrusted comment: minisign public key 0000000000000000\n" + base64(key) + "\n");
  }

  // With prehashed, the data is first reduced to a 64-byte BLAKE2b hash through crypto_generichash
  // and marked "ED"; otherwise the raw data is signed and marked "Ed". A second, global signature
  // covers the first signature followed by the trusted comment, so changing the comment afterwards
  // must fail.
  std::string sign(const std::string& data, bool prehashed = true,
                   const std::string& trusted = "timestamp:1700000000\tfile:quorvi") const {
    std::string message = data;
    if (prehashed) {
      unsigned char hash[64];
      crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), nullptr, 0);
      message.assign(reinterpret_cast<const char*>(hash), sizeof hash);
    }
    const std::string signature = detached(message);
    const std::string global = detached(signature + trusted);
    return base64("untrusted comment: signature from minisign secret key\n" +
                  base64((prehashed ? "ED" : "Ed") + id() + signature) +
                  "\ntrusted comment: " + trusted + "\n" + base64(global) + "\n");
  }

 private:
  std::string id() const { return std::string(reinterpret_cast<const char*>(key_id_), 8); }
  // A 64-byte detached signature over message with this object's secret key.
  std::string detached(const std::string& message) const {
    unsigned char signature[64];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secret_key_);
    return std::string(reinterpret_cast<const char*>(signature), 64);
  }

  unsigned char public_key_[32];
  unsigned char secret_key_[64];
  unsigned char key_id_[8];
};

TEST(Minisign, AcceptsAGoodSignatureInBothForms) {
  const Signer signer;
  // The literal is split because a hex escape takes every hex digit after it: written as one
  // piece, the E after \x7f would become part of the escape.
  const std::string package =
      "\x7f"
      "ELF the new program";
  const MinisignKey key = parse_minisign_key(signer.public_key_text());
  // Each marker must parse to the matching prehashed flag and then verify.
  for (bool prehashed : {true, false}) {
    const MinisignSignature signature = parse_minisign_signature(signer.sign(package, prehashed));
    EXPECT_EQ(signature.prehashed, prehashed);
    EXPECT_EQ(error_of([&] { verify_minisign(key, signature, package); }), "")
        << (prehashed ? "ED" : "Ed");
  }
}

TEST(Minisign, RefusesTamperedDataCommentsAndOtherKeys) {
  const Signer signer, stranger;
  const std::string package =
      "\x7f"
      "ELF the new program";
  const MinisignKey key = parse_minisign_key(signer.public_key_text());

  const MinisignSignature good = parse_minisign_signature(signer.sign(package));
  // One appended byte changes the data, so the signature over it no longer matches.
  EXPECT_EQ(error_of([&] { verify_minisign(key, good, package + "!"); }),
            "The signature verification failed");

  MinisignSignature swapped_comment = good;
  // The data signature is untouched; only the global signature, which covers the trusted comment,
  // no longer matches.
  swapped_comment.trusted_comment = "timestamp:1800000000\tfile:other";
  EXPECT_EQ(error_of([&] { verify_minisign(key, swapped_comment, package); }),
            "The signature verification failed");

  // A signature under another key id gets its own message.
  EXPECT_EQ(error_of([&] {
              verify_minisign(key, parse_minisign_signature(stranger.sign(package)), package);
            }),
            "The signature was created with a different key than the one provided");

  // The stranger's signature dressed up with our key id still fails.
  MinisignSignature forged = parse_minisign_signature(stranger.sign(package));
  forged.key_id = good.key_id;
  EXPECT_EQ(error_of([&] { verify_minisign(key, forged, package); }),
            "The signature verification failed");
}

TEST(Minisign, RefusesMalformedKeysAndSignatures) {
  const Signer signer;
  // Each text must fail both parsers: something that is not base64, a comment with no key line, a
  // payload too short, and the empty string.
  for (const std::string& text :
       {std::string("not base64 at all!"), base64("untrusted comment: x\n"),
        base64("untrusted comment: x\n" + base64("Ed-too-short") + "\n"), std::string()}) {
    EXPECT_NE(error_of([&] { parse_minisign_key(text); }), "") << text;
    EXPECT_NE(error_of([&] { parse_minisign_signature(text); }), "") << text;
  }
}

TEST(UpdaterConfiguration, CarriesAnHttpsManifestUrlAndAUsableMinisignKey) {
  // The configuration built into the program must name an https endpoint ending in the manifest
  // path and carry a public key that parse_minisign_key accepts.
  const config::UpdaterConfig& updater = config::updater_config();
  EXPECT_TRUE(updater.endpoint.starts_with("https://")) << updater.endpoint;
  EXPECT_TRUE(updater.endpoint.ends_with("/quorvi/latest.json")) << updater.endpoint;
  EXPECT_EQ(updater.pubkey.size(), 152u);
  EXPECT_EQ(error_of([&] { parse_minisign_key(updater.pubkey); }), "");
}

TEST(UpdateManifest, ReadsThisPlatformsEntryOrTheTopLevelOne) {
  // With a platforms object, only the entry named by the second argument supplies url and
  // signature; the other platform's entry is ignored.
  const UpdateManifest nested = parse_update_manifest(
      R"({"version":"0.7.0","notes":"Faster lists","pub_date":"2026-12-01T10:00:00Z",
          "platforms":{"windows-x86_64":{"url":"https://h/win.msi","signature":"w"},
                       "linux-x86_64":{"url":"https://h/quorvi","signature":"s"}}})",
      "linux-x86_64");
  EXPECT_EQ(nested.version, "0.7.0");
  EXPECT_EQ(nested.notes, "Faster lists");
  EXPECT_EQ(nested.pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(nested.url, "https://h/quorvi");
  EXPECT_EQ(nested.signature, "s");

  // Without platforms, url and signature come from the top level, and a missing notes reads as
  // empty.
  const UpdateManifest flat = parse_update_manifest(
      R"({"version":"0.7.0","url":"https://h/quorvi","signature":"s"})", "linux-x86_64");
  EXPECT_EQ(flat.url, "https://h/quorvi");
  EXPECT_EQ(flat.notes, "");
}

TEST(UpdateManifest, RefusesManifestsItCannotUse) {
  struct Row {
    std::string text;
    std::string error;
  };
  // Each row is checked against its exact message.
  const std::vector<Row> rows = {
      {"not json", "The update manifest is not valid JSON"},
      {"[]", "The update manifest is not a JSON object"},
      {R"({"version":"0.7.0","url":"https://h/q","signature":"s","extra":)" +
           std::string(150000, '[') + std::string(150000, ']') + "}",
       "The update manifest is nested deeper than 64 levels"},
      {R"({"version":"0.7.0","url":"https://h/q","signature":"s","notes":)" + std::string(60, '[') +
           std::string(60, ']') + "}",
       "The update manifest's `notes` is not text"},
      {R"({"url":"https://h/q","signature":"s"})", "The update manifest has no `version`"},
      {R"({"version":"seven","url":"https://h/q","signature":"s"})",
       "The update's version \"seven\" is not a semantic version"},
      {R"({"version":"0.7.0","platforms":{"windows-x86_64":{"url":"https://h","signature":"s"}}})",
       "The update manifest has no entry for the platform linux-x86_64"},
      {R"({"version":"0.7.0","signature":"s"})", "The update manifest has no `url`"},
      {R"({"version":"0.7.0","url":"https://h/q"})", "The update manifest has no `signature`"},
      {R"({"version":"0.7.0","url":"http://h/q","signature":"s"})",
       "The update's address must be an https URL"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(error_of([&] { parse_update_manifest(row.text, "linux-x86_64"); }), row.error)
        << row.text;
  }
}

// The precedence examples of Semantic Versioning 2.0.0, lowest first: every
// later one is newer than every earlier one, and none is newer than itself.
TEST(UpdateVersions, OrderBySemanticVersionPrecedence) {
  // 0.9.0 before 0.10.0 means the parts compare as numbers, not text. The last two majors are
  // beyond the 64-bit unsigned range of about 1.8e19, so their order holds only if such numbers
  // are compared without overflow.
  const std::vector<std::string> ascending = {"0.6.0-rc.1",
                                              "0.6.0",
                                              "0.9.0",
                                              "0.10.0",
                                              "1.0.0-0.3.7",
                                              "1.0.0-alpha",
                                              "1.0.0-alpha.1",
                                              "1.0.0-alpha.beta",
                                              "1.0.0-beta",
                                              "1.0.0-beta.2",
                                              "1.0.0-beta.11",
                                              "1.0.0-rc.1",
                                              "1.0.0-x.7.z.92",
                                              "1.0.0-x-y-z.--",
                                              "1.0.0",
                                              "2.0.0",
                                              "2.1.0",
                                              "2.1.1",
                                              "10.0.0",
                                              "99999999999999999999.0.0",
                                              "100000000000000000000.0.0"};
  // Every ordered pair is checked, i equal to j included, so no version may be newer than itself:
  // 21 versions make 441 checks.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(is_newer_version(ascending[j], ascending[i]), j > i)
          << ascending[j] << " vs " << ascending[i];
    }
  }
  // Build metadata is no part of precedence.
  const std::vector<std::pair<std::string, std::string>> same = {
      {"1.0.0+20130313144700", "1.0.0"},
      {"1.0.0-alpha+001", "1.0.0-alpha"},
      {"1.0.0-beta+exp.sha.5114f85", "1.0.0-beta+other"},
      {"1.0.0+21AF26D3----117B344092BD", "1.0.0+0"},
  };
  // Each pair is checked both ways: neither side is newer, so the two rank equal.
  for (const auto& [a, b] : same) {
    EXPECT_FALSE(is_newer_version(a, b)) << a << " vs " << b;
    EXPECT_FALSE(is_newer_version(b, a)) << b << " vs " << a;
  }
}

TEST(UpdateVersions, AcceptOnlyTheSemanticVersionGrammar) {
  for (const char* good :
       {"0.0.4", "1.2.3", "10.20.30", "1.1.2-prerelease+meta", "1.1.2+meta", "1.1.2+meta-valid",
        "1.0.0-alpha", "1.0.0-alpha.beta.1", "1.0.0-alpha0.valid", "1.0.0-alpha.0valid",
        "1.0.0-alpha-a.b-c-somethinglong+build.1-aef.1-its-okay", "1.0.0-rc.1+build.123",
        "2.0.0-rc.1+build.123", "1.2.3----RC-SNAPSHOT.12.9.1--.12+788",
        "1.2.3----R-S.12.9.1--.12+meta", "1.0.0+0.build.1-rc.10000aaa-kk-0.1", "1.0.0-0A.is.legal",
        "1.2.3-0123a", "1.0.0+01"}) {
    // The version under test is the first argument; the second is a fixed valid version, so any
    // error comes from the first.
    EXPECT_EQ(error_of([&] { is_newer_version(good, "0.6.0"); }), "") << good;
  }
  // Taken by value so that each literal, including the one with a raw newline and the one with
  // non-ASCII bytes, becomes a std::string; the expected message embeds it as a JSON string.
  for (const std::string bad : {"1",
                                "1.2",
                                "1.2.3.4",
                                "1.2.3-0123",
                                "1.2.3-0123.0123",
                                "1.1.2+.123",
                                "+invalid",
                                "-invalid",
                                "-invalid+invalid",
                                "alpha",
                                "alpha.beta.1",
                                "1.0.0-alpha_beta",
                                "1.0.0-alpha..",
                                "1.0.0-alpha..1",
                                "01.1.1",
                                "1.01.1",
                                "1.1.01",
                                "1.2.3-",
                                "1.2.3+",
                                "1.2.3-+",
                                "1.2-SNAPSHOT",
                                "1.2.31.2.3----RC-SNAPSHOT.12.09.1--..12+788",
                                "+justmeta",
                                "9.8.7+meta+meta",
                                "9.8.7-whatever+meta+meta",
                                "v1.2.3",
                                " 1.2.3",
                                "1.2.3 ",
                                "1.2.3\n",
                                "1.2.3-<b>x</b>",
                                "",
                                "1.2.3-\xc3\xa9"}) {
    EXPECT_EQ(error_of([&] { is_newer_version(bad, "0.6.0"); }),
              "The version " + Json(bad).dump() + " is not a semantic version")
        << bad;
  }
  // A length bound, so that no card shows a page of version text.
  const std::string longest = "1.0.0-" + std::string(58, 'a');
  EXPECT_EQ(error_of([&] { is_newer_version(longest, "0.6.0"); }), "");
  EXPECT_EQ(error_of([&] { is_newer_version(longest + "a", "0.6.0"); }),
            "The version is longer than 64 characters");
  // The bound covers build metadata too: a 50000-character version gets the length message.
  EXPECT_EQ(error_of([&] { is_newer_version("1.0.0+" + std::string(50000, 'a'), "0.6.0"); }),
            "The version is longer than 64 characters");
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// After install_executable the target must hold exactly the package bytes, with mode 0755, and no
// other file may be in the folder.
TEST(UpdateInstall, ReplacesTheExecutableWholeAndRunnable) {
  const testing::TempDir dir;
  const auto target = dir.path() / "quorvi";
  std::ofstream(target) << "old program";
  // The ELF magic, three further header bytes and 100000 filler bytes; the length 7 is given
  // explicitly.
  const std::string package = std::string(
                                  "\x7f"
                                  "ELF\x02\x01\x01",
                                  7) +
                              std::string(100000, 'x');
  install_executable(package, target);
  EXPECT_EQ(read_file(target), package);
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  // Only the permission bits are compared, with the file-type bits masked off.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // Exactly one entry remains, the target itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left beside it";
}

TEST(UpdateInstall, LeavesTheProgramAloneWhenThePackageIsUnusable) {
  const testing::TempDir dir;
  const auto target = dir.path() / "quorvi";
  std::ofstream(target) << "old program";
  // A package that does not start with the ELF magic is refused and the old file is kept byte for
  // byte.
  EXPECT_EQ(error_of([&] { install_executable("MZ a windows installer", target); }),
            "invalid updater binary format");
  EXPECT_EQ(read_file(target), "old program");

  // A target in a missing folder fails with the system's error text.
  const auto missing = dir.path() / "no-such-folder" / "quorvi";
  const std::string text = error_of([&] {
    install_executable(
        "\x7f"
        "ELF",
        missing);
  });
  EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
}

TEST(UpdateDownload, SpeaksNothingButHttps) {
  HttpsRequest request;
  // A plain http address must fail with the download's error prefix and a message that mentions
  // http.
  request.url = "http://127.0.0.1:9/quorvi/latest.json";
  request.accept = "application/json";
  const std::string text = error_of([&] { https_get(request); });
  EXPECT_TRUE(text.starts_with("Download request failed: ")) << text;
  EXPECT_NE(text.find("http"), std::string::npos) << text;
}

// A server whose certificate no authority of the system's store signed (one
// made here for 127.0.0.1) is refused: the download checks certificates, and
// only a test build's own certificate could change whom it trusts.
TEST(UpdateDownload, RefusesAServerTheSystemDoesNotVouchFor) {
  const testing::TempDir dir;
  const std::string cert = (dir.path() / "cert.pem").string();
  const std::string key = (dir.path() / "key.pem").string();
  const std::string files = " -cert '" + cert + "' -key '" + key + "'";
  const std::string make =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
      " -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
      " -keyout '" +
      key + "' -out '" + cert + "' 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  // One connection, then the server ends; the timeout bounds a failed test.
  const std::string serve =
      "timeout 20 openssl s_server -accept 127.0.0.1:0 -www -naccept 1" + files + " 2>&1";
  FILE* server = popen(serve.c_str(), "r");
  ASSERT_NE(server, nullptr);
  std::string port;
  char line[256];
  while (port.empty() && std::fgets(line, sizeof line, server) != nullptr) {
    const std::string text(line);
    if (text.starts_with("ACCEPT 127.0.0.1:"))
      port = text.substr(17, text.find_first_of("\r\n") - 17);
  }
  ASSERT_FALSE(port.empty()) << "openssl s_server did not start";

  HttpsRequest request;
  request.url = "https://127.0.0.1:" + port + "/quorvi/latest.json";
  request.accept = "application/json";
  const std::string text = error_of([&] { https_get(request); });
  // Closed after the request, since the server accepts only one connection; pclose waits for it to
  // exit.
  pclose(server);
  // The error must come from checking the certificate, not from a failed connection.
  EXPECT_TRUE(text.starts_with("Download request failed: SSL certificate problem")) << text;
}

}  // namespace
}  // namespace quorvi::updater
