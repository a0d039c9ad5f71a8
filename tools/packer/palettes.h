// The game's four built-in palettes, by name, for palette blocks and contact sheets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "packer/bfnt.h"

namespace packer {

// "title", "race1", "race2", "race3": 16 colours each. Nothing for another name.
std::optional<std::vector<Colour>> named_palette(const std::string& name);

// An intensity 0..15 as an 8-bit screen value: the monitor shows intensity i as 17 x i.
inline uint8_t screen_level(uint8_t intensity) { return static_cast<uint8_t>(intensity * 17); }

}  // namespace packer
