// Whole files in and out, for the packer's commands.
#pragma once

#include <optional>
#include <string>

namespace packer {

std::optional<std::string> read_whole_file(const std::string& path);
// Writes beside the target and renames, so an interrupted build never leaves half a file.
bool write_whole_file(const std::string& path, const std::string& bytes);

}  // namespace packer
