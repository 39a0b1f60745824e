# ICU: the full Unicode upper-case mapping of a person's PAN (db/text.cpp).
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(quorvi_core PUBLIC ICU::uc)
