// Packing compiled resources into a module's resource table (winplat/resource_format.h), and the
// C++ source that carries it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resource.h"

namespace rc {

std::vector<uint8_t> pack_table(const std::vector<Resource>& resources);

// A C++ source defining vok_resource_image (hidden visibility) over the table's bytes.
std::string table_source(const std::vector<uint8_t>& table, const std::string& script_name);

// A make-style dependency file: "target: dep dep ...".
std::string depfile_text(const std::string& target, const std::vector<std::string>& deps);

}  // namespace rc
