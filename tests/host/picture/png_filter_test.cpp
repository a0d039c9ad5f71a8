// The shots' writer tells libpng each row's filter: its files are byte for byte those libpng
// writes when it tries every filter itself (kept below as the reference), on pictures of many
// kinds: noise, few colours, rows repeated, black, stripes that tie the filters' weights.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/picture/shot.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string rather than an error, so a caller has to check
// for that itself.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// libpng left to choose every row's filter: the plain writer.
void reference_png(const fs::path& path, const std::vector<uint32_t>& pixels, int width,
                   int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // With null error handlers libpng uses its own, which prints the message and jumps back to the
  // setjmp below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Built before setjmp, so a jump back from libpng never skips its destructor.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  // The first pass returns 0 and writes the picture; a libpng error returns here with another
  // value, skips the writing and still reaches the clean-up below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint32_t p =
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        // A pixel holds red in bits 16 to 23, then green, then blue: 0x8844BB becomes the bytes 88
        // 44 BB, and the top byte is dropped.
        row[3 * static_cast<size_t>(x)] = static_cast<png_byte>(p >> 16);
        row[3 * static_cast<size_t>(x) + 1] = static_cast<png_byte>(p >> 8);
        row[3 * static_cast<size_t>(x) + 2] = static_cast<png_byte>(p);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_write_flush(png);
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Shared by the random kinds. The test sets it once per kind, not per picture, so their four
// pictures differ.
uint32_t seed;
uint32_t random_word() {
  // The product wraps modulo 2^32; the shift drops the low bits, which repeat soonest in such a
  // generator, and leaves 24.
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

// The name is also the test's suffix and the source of its seed, so it must be unique and hold
// only letters, digits and underscores.
struct Kind {
  const char* name;
  int width, height;
  std::function<uint32_t(int x, int y)> pixel;
};

// The 16 colours of a page, as the monitor makes them.
uint32_t page_colour(uint32_t index) {
  // Each remainder keeps any index inside the five levels: index 7 takes levels 2, 1 and 3, giving
  // 0x8844BB.
  const uint32_t level[] = {0x00, 0x44, 0x88, 0xBB, 0xFF};
  return level[index % 5] << 16 | level[(index / 5) % 5] << 8 | level[(index / 2) % 5];
}

// In one_pixel_wide_halving an odd row's byte is 60 below a 100: Average leaves 60 - 50 = 10, Up a
// distance of 40, no filter 60.
const Kind Kinds[] = {
    {"noise", 97, 61, [](int, int) { return random_word() & 0xFFFFFF; }},
    {"small_noise", 120, 40, [](int, int) { return random_word() & 0x030303; }},
    {"few_colours_in_blocks", 160, 100,
     [](int x, int y) { return page_colour(static_cast<uint32_t>((x / 7) * 3 + (y / 5) * 11)); }},
    {"rows_repeated", 128, 80,
     [](int x, int y) { return page_colour(static_cast<uint32_t>(x / 9 + y / 16)); }},
    {"black", 64, 32, [](int, int) { return 0u; }},
    {"black_with_a_bar", 64, 48,
     [](int x, int y) { return y >= 20 && y < 24 && x > 10 ? 0xFFFFFFu : 0u; }},
    {"stripes", 90, 30, [](int x, int y) { return (x + y) % 2 ? 0x808080u : 0x7F7F7Fu; }},
    {"gradients", 256, 20,
     [](int x, int y) { return static_cast<uint32_t>(x << 16 | (x + y) << 8 | (255 - x)); }},
    {"one_pixel_wide", 1, 30, [](int, int y) { return static_cast<uint32_t>(y * 0x030507); }},
    // Average would weigh least, but libpng does not filter so what is one pixel wide.
    {"one_pixel_wide_halving", 1, 30, [](int, int y) { return y % 2 ? 0x3C3C3Cu : 0x646464u; }},
    {"one_row", 50, 1, [](int x, int) { return static_cast<uint32_t>(x * 0x050301); }},
    {"scattered_dots", 200, 120,
     [](int, int) { return random_word() % 97 == 0 ? page_colour(random_word()) : 0u; }},
};

class PngFilter : public ::testing::TestWithParam<Kind> {};

TEST_P(PngFilter, TheFileIsTheOneLibpngWritesTryingEveryFilter) {
  const Kind& kind = GetParam();
  // The hash may differ between standard libraries, and the noise with it; both writers still get
  // the same pixels.
  seed = static_cast<uint32_t>(std::hash<std::string>{}(kind.name));
  const fs::path directory = fs::temp_directory_path();
  // The process id keeps test processes running side by side off each other's files.
  const std::string stem = "talmorix-filter-" + std::to_string(getpid()) + "-";
  for (int picture = 0; picture < 4; ++picture) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kind.width * kind.height));
    for (int y = 0; y < kind.height; ++y) {
      for (int x = 0; x < kind.width; ++x)
        pixels[static_cast<size_t>(y) * static_cast<size_t>(kind.width) + static_cast<size_t>(x)] =
            kind.pixel(x, y);
    }
    const fs::path ours = directory / (stem + "ours.png");
    const fs::path theirs = directory / (stem + "reference.png");
    ASSERT_EQ(write_png(ours.string(), pixels.data(), kind.width, kind.height), "");
    // A failed ASSERT inside this function returns only from it, so the test goes on to the reads
    // below.
    reference_png(theirs, pixels, kind.width, kind.height);
    const std::string written = read_bytes(ours);
    const std::string expected = read_bytes(theirs);
    // Both files are already in memory, so they are removed before a failed comparison can leave
    // the test.
    fs::remove(ours);
    fs::remove(theirs);
    // Two unreadable files would compare equal as empty strings.
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(written, expected) << kind.name << " picture " << picture;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngFilter, ::testing::ValuesIn(Kinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
