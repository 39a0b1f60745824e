#pragma once

#include <string_view>

#include "config/version.h"

namespace quorvi::config {

// Who the program is. The identifier also names the per-user data folder.
inline constexpr std::string_view kProductName = "Quorvi";
inline constexpr std::string_view kIdentifier = "com.nalvern.billing";
inline constexpr std::string_view kPackageName = "nalvern-billing";
inline constexpr std::string_view kPackageAuthors = "Nalvern Billing";
inline constexpr std::string_view kPackageDescription =
    "Billing and receipt records for a tax consultancy";

// The one window of the program, created when the event loop is ready.
struct WindowConfig {
  std::string_view label;
  std::string_view title;
  std::string_view start_page;  // a path of the embedded asset table
  int width;
  int height;
  int min_width;
  int min_height;
  bool resizable;
};

inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .title = "Quorvi \u2014 Billing Ledger",
    .start_page = "/index.html",
    .width = 1240,
    .height = 800,
    .min_width = 980,
    .min_height = 640,
    .resizable = true,
};

// The page's origin: a scheme of our own answered from the embedded table.
inline constexpr std::string_view kAssetScheme = "app";
inline constexpr std::string_view kAssetOrigin = "app://localhost";

// Deployment values, set as build settings (QUORVI_UPDATER_ENDPOINT and
// QUORVI_UPDATER_PUBKEY); the build refuses values of the wrong shape.
struct UpdaterConfig {
  std::string_view endpoint;  // one HTTPS manifest URL ending in /quorvi/latest.json
  std::string_view pubkey;    // 152 characters of base64: a minisign public-key file
  // Empty in every shipped build: the system's certificates are the only trust.
  std::string_view test_ca;  // else a PEM file trusted for the endpoint's host
};

const UpdaterConfig& updater_config();

}  // namespace quorvi::config
