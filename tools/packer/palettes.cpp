/*
 * Keeps four fixed palettes of 16 colours and hands them out by name. The tables are stored green
 * first, and a lookup copies the chosen one into a new vector with red first. The intensities stay
 * 0..15 here; screen_level widens them to 8 bits where a caller needs screen values.
 */
#include "packer/palettes.h"

namespace packer {
namespace {

// Green, red, blue as the game's tables list them (the order of the palette ports).
struct Grb {
  // The order matters, as the tables below fill it by position: {0, 15, 0} is pure red, not green.
  uint8_t green, red, blue;
};

constexpr Grb Title[16] = {{0, 0, 0},    {0, 0, 15},   {0, 15, 0},   {0, 15, 15},
                           {15, 0, 0},   {15, 0, 15},  {0, 0, 15},   {15, 15, 15},
                           {0, 0, 0},    {0, 0, 8},    {0, 10, 0},   {0, 0, 13},
                           {12, 0, 0},   {13, 13, 13}, {14, 14, 14}, {15, 15, 15}};
constexpr Grb Race1[16] = {{0, 0, 0},    {0, 0, 15},   {0, 15, 0},   {0, 15, 15},
                           {15, 0, 0},   {15, 0, 15},  {15, 15, 0},  {15, 15, 15},
                           {10, 10, 0},  {0, 0, 8},    {0, 8, 0},    {11, 11, 0},
                           {8, 0, 0},    {12, 12, 12}, {13, 13, 13}, {14, 14, 14}};
// Entry 5, {10, 15, 0}, is green 10, red 15, blue 0: an orange, shown as 255, 170, 0.
constexpr Grb Race2[16] = {{0, 0, 0},    {0, 0, 15},   {0, 12, 0},   {0, 15, 15},
                           {10, 0, 0},   {10, 15, 0},  {15, 15, 0},  {14, 15, 12},
                           {10, 10, 0},  {0, 0, 8},    {0, 5, 0},    {11, 11, 0},
                           {5, 0, 0},    {11, 12, 9},  {12, 13, 10}, {13, 14, 11}};
constexpr Grb Race3[16] = {{0, 0, 0},    {0, 0, 15},   {0, 10, 0},   {0, 15, 15},
                           {10, 0, 0},   {0, 0, 4},    {15, 15, 0},  {10, 10, 10},
                           {5, 5, 0},    {0, 0, 8},    {0, 5, 0},    {6, 6, 0},
                           {5, 0, 0},    {7, 7, 7},    {8, 8, 8},    {9, 9, 9}};

// Taking the array by reference keeps its length in the type, so a table of another size does not
// compile.
std::vector<Colour> colours(const Grb (&table)[16]) {
  std::vector<Colour> out;
  for (const Grb& c : table) out.push_back({c.red, c.green, c.blue});
  return out;
}

}  // namespace

std::optional<std::vector<Colour>> named_palette(const std::string& name) {
  if (name == "title") return colours(Title);
  if (name == "race1") return colours(Race1);
  if (name == "race2") return colours(Race2);
  if (name == "race3") return colours(Race3);
  return std::nullopt;
}

}  // namespace packer
