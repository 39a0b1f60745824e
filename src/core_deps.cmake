# ICU: the full Unicode upper-case mapping of a person's PAN (base/values.cpp).
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(quorvi_core PUBLIC ICU::uc)

# Libraries of the core's file commands.
find_package(PkgConfig REQUIRED)

# Workbook export: libxlsxwriter, found through pkg-config only.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
target_link_libraries(quorvi_core PUBLIC PkgConfig::XLSXWRITER)

# The finished workbook is read back before it takes its name: zlib inflates
# its parts.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(quorvi_core PUBLIC PkgConfig::ZLIB)

# Signature image: base64 from libsodium.
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(quorvi_core PUBLIC PkgConfig::SODIUM)

# stb is header-only and compiled once in its own file; its code is not ours
# to warn about.
# Its decoders get the guards of cmake/QuorviStb.cmake (the checks later stb
# versions make of a JPEG, bounds on the work and memory a JPEG's scans and
# frame can ask for, a ceiling on what a PNG can make it allocate) through
# a checked copy of the header, found first.
include(QuorviStb)
quorvi_checked_stb_image(${CMAKE_CURRENT_BINARY_DIR}/checked)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/files/stb_image_impl.cpp
  PROPERTIES COMPILE_OPTIONS "-w" INCLUDE_DIRECTORIES ${CMAKE_CURRENT_BINARY_DIR}/checked)

# For a PNG data chunk of length zero, stb copies zero bytes into its still
# unallocated (null) buffer: undefined by the letter of memcpy, harmless in
# fact, and not our code to change. The sanitizer builds let it pass there.
if(QUORVI_SANITIZE OR QUORVI_FUZZ)
  set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/files/stb_image_impl.cpp APPEND
    PROPERTY COMPILE_OPTIONS -fno-sanitize=nonnull-attribute)
endif()
