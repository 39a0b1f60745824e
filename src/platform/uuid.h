#pragma once

#include <string>

namespace quorvi::platform {

// A random version-4 UUID, lower-case hexadecimal with hyphens (8-4-4-4-12).
std::string new_uuid_v4();

}  // namespace quorvi::platform
