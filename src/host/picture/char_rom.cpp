// The character ROM's shapes: read once from a Unifont hex file, each slot keeping an empty
// box until the file gives it a shape; the JIS codes find their characters through iconv.
#include "host/picture/char_rom.h"

#include <iconv.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

const char* const UNIFONT_JP_PATH = "/usr/share/unifont/unifont_jp.hex";

namespace {

// JIS X 0208 rows and cells run from 21h to 7Eh in both bytes.
constexpr int JIS_FIRST = 0x21;
constexpr int JIS_SPAN = 94;
constexpr size_t JIS_CODES = JIS_SPAN * JIS_SPAN;

// What iconv_open gives when it has no such converter.
// iconv_t is a pointer: the descriptor itself is constant, not what it points at.
iconv_t const NO_CONVERTER = reinterpret_cast<iconv_t>(-1);  // NOLINT(misc-misplaced-const)

struct Rom {
  bool loaded = false;
  bool has_font = false;
  uint8_t single[256][16];
  uint32_t single_unicode[256];
  std::vector<std::array<uint8_t, 32>> doubles;  // JIS_CODES
  std::vector<uint32_t> double_unicode;
};

Rom& rom() {
  static Rom instance;
  return instance;
}

const uint8_t* single_box() {
  static const auto box = [] {
    std::array<uint8_t, 16> b{};
    b[1] = b[14] = 0x7E;
    for (int y = 2; y < 14; ++y) b[y] = 0x42;
    return b;
  }();
  return box.data();
}

const uint8_t* double_box() {
  static const auto box = [] {
    std::array<uint8_t, 32> b{};
    b[2] = 0x7F, b[3] = 0xFE, b[28] = 0x7F, b[29] = 0xFE;
    for (int y = 2; y < 14; ++y) b[2 * y] = 0x40, b[2 * y + 1] = 0x02;
    return b;
  }();
  return box.data();
}

// The Unicode character of a JIS code through an EUC-JP converter, 0 for none.
uint32_t jis_to_unicode(iconv_t converter, int first, int second) {
  if (converter == NO_CONVERTER) return 0;
  char in[2] = {static_cast<char>(first | 0x80), static_cast<char>(second | 0x80)};
  uint32_t out = 0;
  char* in_pointer = in;
  char* out_pointer = reinterpret_cast<char*>(&out);
  size_t in_left = 2, out_left = 4;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  size_t converted = iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
  if (converted == static_cast<size_t>(-1) || out_left != 0) {
    return 0;
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool decode_hex(const char* text, size_t length, uint8_t* bytes) {
  for (size_t i = 0; i < length / 2; ++i) {
    int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

// Which slots want which character: a list of slots for each character, found by a table
// indexed by the character (the ROM's characters are few and low), so that each of the
// file's many lines costs one look-up of an array.
class WantedSlots {
 public:
  void add(uint32_t unicode, int slot) {
    if (unicode >= first_.size()) first_.resize(unicode + 1, NONE);
    entries_.push_back({slot, NONE});
    int& last = last_of(unicode);
    if (last == NONE) {
      first_[unicode] = static_cast<int>(entries_.size() - 1);
    } else {
      entries_[static_cast<size_t>(last)].next = static_cast<int>(entries_.size() - 1);
    }
    last = static_cast<int>(entries_.size() - 1);
  }
  // The first entry of the character's list, NONE for none; then next(entry) until NONE.
  int first(uint32_t unicode) const { return unicode < first_.size() ? first_[unicode] : NONE; }
  int next(int entry) const { return entries_[static_cast<size_t>(entry)].next; }
  int slot(int entry) const { return entries_[static_cast<size_t>(entry)].slot; }
  static constexpr int NONE = -1;

 private:
  struct Entry {
    int slot, next;
  };
  int& last_of(uint32_t unicode) {
    if (unicode >= last_.size()) last_.resize(first_.size(), NONE);
    return last_[unicode];
  }
  std::vector<int> first_, last_;
  std::vector<Entry> entries_;
};

// Each line of the file (without its line feed) to take_line, a block of the file at a time,
// so that the file is never held whole (it is megabytes, the window's whole picture path
// less); false where it cannot be opened. A file that opens and cannot be read (a directory)
// reads as empty.
template <class TakeLine>
bool read_lines(const std::string& path, TakeLine take) {
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<char> block(size_t{1} << 16);
  size_t held = 0;  // the start of a line that the block's end cut
  for (;;) {
    if (held == block.size()) block.resize(2 * block.size());  // a line longer than a block
    const size_t got = std::fread(block.data() + held, 1, block.size() - held, file);
    if (got == 0) break;
    held += got;
    const char* line = block.data();
    const char* const end = line + held;
    for (const char* feed;
         (feed = static_cast<const char*>(std::memchr(line, '\n',
                                                      static_cast<size_t>(end - line)))) != nullptr;
         line = feed + 1) {
      take(line, static_cast<size_t>(feed - line));
    }
    held = static_cast<size_t>(end - line);
    std::memmove(block.data(), line, held);
  }
  if (held > 0) take(block.data(), held);  // a last line with no line feed
  std::fclose(file);
  return true;
}

// One line of the hex file (without its line feed): "code:shape", the shape 32 or 64 hex
// digits, stored into every slot that wants the code.
void take_line(Rom& r, const WantedSlots& wanted, const char* line, size_t size) {
  const auto* colon = static_cast<const char*>(std::memchr(line, ':', size < 7 ? size : 7));
  if (colon == nullptr || colon == line) return;
  const auto digits = static_cast<size_t>(colon - line);
  uint32_t unicode = 0;
  for (size_t i = 0; i < digits; ++i) {
    int digit = hex_digit(line[i]);
    if (digit < 0) return;
    unicode = unicode << 4 | static_cast<uint32_t>(digit);
  }
  int entry = wanted.first(unicode);
  if (entry == WantedSlots::NONE) return;
  size_t length = size - digits - 1;
  if (line[size - 1] == '\r') --length;
  uint8_t shape[32];
  if ((length != 32 && length != 64) || !decode_hex(colon + 1, length, shape)) return;
  bool wide = length == 64;
  for (; entry != WantedSlots::NONE; entry = wanted.next(entry)) {
    const int slot = wanted.slot(entry);
    if (slot >= 0) {
      if (!wide) std::memcpy(r.single[slot], shape, 16);
      continue;
    }
    uint8_t* target = r.doubles[static_cast<size_t>(-slot - 1)].data();
    for (int y = 0; y < 16; ++y) {
      if (wide) {
        target[2 * y] = shape[2 * y];
        target[2 * y + 1] = shape[2 * y + 1];
      } else {  // a narrow shape stands in the middle of the double cell
        target[2 * y] = static_cast<uint8_t>(shape[y] >> 4);
        target[2 * y + 1] = static_cast<uint8_t>(shape[y] << 4);
      }
    }
  }
}

void load(Rom& r, const std::string& hex_path) {
  r.loaded = true;
  r.has_font = false;
  r.doubles.assign(JIS_CODES, {});
  r.double_unicode.assign(JIS_CODES, 0);

  // Which slot wants which character; a slot keeps its box until the file supplies a shape.
  WantedSlots wanted;  // >= 0 single, < 0 -(double+1)
  for (int code = 0; code < 256; ++code) {
    uint32_t unicode = 0;
    if (code >= 0x20 && code <= 0x7E) unicode = static_cast<uint32_t>(code);
    if (code >= 0xA1 && code <= 0xDF) unicode = 0xFF61 + static_cast<uint32_t>(code - 0xA1);
    r.single_unicode[code] = unicode;
    bool blank = code == 0x00 || code == 0x20;
    std::memcpy(r.single[code], blank ? std::array<uint8_t, 16>{}.data() : single_box(), 16);
    if (unicode != 0) wanted.add(unicode, code);
  }
  iconv_t plain = iconv_open("UTF-32LE", "EUC-JP");
  iconv_t extended = iconv_open("UTF-32LE", "EUC-JP-MS");  // NEC's own rows as well
  for (int first = 0; first < JIS_SPAN; ++first) {
    for (int second = 0; second < JIS_SPAN; ++second) {
      int slot = first * JIS_SPAN + second;
      uint32_t unicode = jis_to_unicode(plain, JIS_FIRST + first, JIS_FIRST + second);
      if (unicode == 0) unicode = jis_to_unicode(extended, JIS_FIRST + first, JIS_FIRST + second);
      r.double_unicode[static_cast<size_t>(slot)] = unicode;
      bool blank = first == 0 && second == 0;  // 2121h, the ideographic space
      std::memcpy(r.doubles[static_cast<size_t>(slot)].data(),
                  blank ? std::array<uint8_t, 32>{}.data() : double_box(), 32);
      if (unicode != 0) wanted.add(unicode, -(slot + 1));
    }
  }
  if (plain != NO_CONVERTER) iconv_close(plain);
  if (extended != NO_CONVERTER) iconv_close(extended);

  r.has_font = read_lines(hex_path,
                          [&](const char* line, size_t size) { take_line(r, wanted, line, size); });
}

Rom& loaded_rom() {
  Rom& r = rom();
  if (!r.loaded) load(r, UNIFONT_JP_PATH);
  return r;
}

int double_slot(uint16_t jis) {
  int first = (jis >> 8) - JIS_FIRST, second = (jis & 0xFF) - JIS_FIRST;
  if (first < 0 || first >= JIS_SPAN || second < 0 || second >= JIS_SPAN) return -1;
  return first * JIS_SPAN + second;
}

}  // namespace

namespace {
uint32_t rom_loads = 0;
}  // namespace

bool char_rom_load(const std::string& hex_path) {
  load(rom(), hex_path);
  ++rom_loads;
  return rom().has_font;
}

uint32_t char_rom_loads() { return rom_loads; }

const uint8_t* rom_single_pattern(uint8_t code) { return loaded_rom().single[code]; }

const uint8_t* rom_double_pattern(uint16_t jis) {
  int slot = double_slot(jis);
  return slot < 0 ? double_box() : loaded_rom().doubles[static_cast<size_t>(slot)].data();
}

uint32_t rom_single_unicode(uint8_t code) { return loaded_rom().single_unicode[code]; }

uint32_t rom_double_unicode(uint16_t jis) {
  int slot = double_slot(jis);
  return slot < 0 ? 0 : loaded_rom().double_unicode[static_cast<size_t>(slot)];
}

void append_utf8(std::string& text, uint32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}
