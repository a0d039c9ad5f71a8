// talmorix-pack: makes the game's data files from the text sources in assets/, draws contact
// sheets of image files and the desktop icons, and checks course maps and the course index.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "packer/art_source.h"
#include "packer/bfnt.h"
#include "packer/contact_sheet.h"
#include "packer/course_check.h"
#include "packer/course_kinds_json.h"
#include "packer/files.h"
#include "packer/icon.h"
#include "packer/palettes.h"

namespace {

using namespace packer;

// Printed by main in two cases: to stdout with status 0 when help is asked for, and to stderr with
// status 2 when the command is absent or unknown.
constexpr const char* Usage =
    "usage: talmorix-pack COMMAND ...\n"
    "  pack SOURCE OUTPUT            pack a text-art source into a BFNT image file\n"
    "  sheet FILE PNG [OPTIONS]      draw a contact sheet of a BFNT file\n"
    "      --palette NAME            title, race1, race2, race3 or file (depth 1 and more)\n"
    "      --codes FIRST-LAST        only these characters\n"
    "      --stamp FIRST-LAST        show these characters as the race stamps the skier\n"
    "      --ink COLOUR --paper COLOUR --reverse   glyph colours (depth 0); a COLOUR is\n"
    "                                #rrggbb or red, blue, white, black, sky, snow\n"
    "      --scale N --columns N --aspect N\n"
    "  icon FILE SIZE PNG [--hand ART]  draw the desktop icon of SIZE pixels square: the\n"
    "                                skier of the pictures file FILE at whole multiples of\n"
    "                                his pixels, or, at a size too small for him, ART (text\n"
    "                                art of one square character drawn by hand, whose size\n"
    "                                divides SIZE)\n"
    "  check-map MAP [--write OUT]   check a course map; write it with CR LF ends if sound\n"
    "  check-index FILE [--write OUT]  check a course index against the maps beside it\n"
    "  kinds OUT                     write the course object kinds as JSON for the course\n"
    "                                maker (tools/make_courses.py)\n";

// Returns 1 so that a command can end with "return fail(...)" and hand main its exit status.
// Status 2 is kept for a command line that names no known command.
int fail(const std::string& message) {
  std::fprintf(stderr, "talmorix-pack: %s\n", message.c_str());
  return 1;
}

// On failure `bytes` keeps what it held and no message is printed; the caller reports the path.
// Binary images and text sources both come through here, as the string is only a container of
// bytes.
bool read_source(const std::string& path, std::string& bytes) {
  auto text = read_whole_file(path);
  if (!text) return false;
  bytes = std::move(*text);
  return true;
}

// Nothing is written unless the whole source parses: every fault is listed first, then the command
// stops with status 1, so an earlier OUTPUT stays as it was.
int pack(const std::vector<std::string>& args) {
  if (args.size() != 2) return fail("pack takes SOURCE OUTPUT");
  std::string text;
  if (!read_source(args[0], text)) return fail("cannot read " + args[0]);
  const ArtResult result = parse_art(text);
  // The form path:line: message lets editors jump to the fault.
  for (const SourceFault& f : result.faults)
    std::fprintf(stderr, "%s:%d: %s\n", args[0].c_str(), f.line, f.message.c_str());
  if (!result.faults.empty()) return 1;
  const std::vector<uint8_t> bytes = bfnt_encode(result.image);
  if (!write_whole_file(args[1], std::string(bytes.begin(), bytes.end())))
    return fail("cannot write " + args[1]);
  return 0;
}

// Gives false for an unknown colour and leaves `colour` unchanged. "sky" and "snow" are taken from
// entries 5 and 7 of the race1 palette, so they follow that table: entry 5 has red 0, green 15,
// blue 15 and becomes 0, 255, 255.
bool parse_colour(const std::string& text, Rgb& colour) {
  const auto race = *named_palette("race1");
  auto level = [](uint8_t i) { return screen_level(i); };
  if (text == "red") colour = {255, 0, 0};
  else if (text == "blue") colour = {0, 0, 255};
  else if (text == "white") colour = {255, 255, 255};
  else if (text == "black") colour = {0, 0, 0};
  else if (text == "sky") colour = {level(race[5].red), level(race[5].green), level(race[5].blue)};
  else if (text == "snow") colour = {level(race[7].red), level(race[7].green), level(race[7].blue)};
  else if (text.size() == 7 && text[0] == '#') {
    char* end = nullptr;
    // The casts to uint8_t keep the low eight bits of each shift: "#ff8000" gives 0xff, then
    // 0xff80 cut to 0x80, then 0x00, so 255, 128, 0.
    const unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
    // The length test alone would let "#12345g" through; strtoul stops at the g, so `end` is then
    // not at the terminator.
    if (*end != '\0') return false;
    colour = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  } else {
    return false;
  }
  return true;
}

// Accepts a whole decimal number 1..64 and writes `value` only on success, so a refused option
// leaves the default in place. "12x" fails because strtol stops at the x, and "0" fails the range.
bool parse_count(const std::string& text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 1 || v > 64) return false;
  value = static_cast<int>(v);
  return true;
}

// All options are parsed before FILE is opened, so a bad option ends the command without reading
// or writing anything. A later option overwrites the same field set by an earlier one.
int sheet(const std::vector<std::string>& args) {
  if (args.size() < 2) return fail("sheet takes FILE PNG [OPTIONS]");
  SheetOptions options;
  std::string palette_name;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& option = args[i];
    const bool has_value = i + 1 < args.size();
    const std::string value = has_value ? args[i + 1] : "";
    // Must come before the test for a value: this option takes none, so it may stand last, and
    // `continue` leaves the next argument to be read as an option.
    if (option == "--reverse") {
      options.reverse = true;
      continue;
    }
    if (!has_value) return fail(option + " needs a value");
    // Steps over the value already copied above; the loop's own increment then reaches the next
    // option.
    ++i;
    if (option == "--palette") {
      palette_name = value;
      // "file" can't be looked up yet, since the image is not decoded at this point. Only the name
      // is remembered, and it is checked against the image after decoding.
      if (value != "file") {
        auto colours = named_palette(value);
        if (!colours) return fail("no palette named " + value);
        options.palette = *colours;
      }
    } else if (option == "--codes") {
      // Both numbers must convert: "33-64" gives 2 and sets first and last, while "33" gives 1 and
      // is refused.
      if (std::sscanf(value.c_str(), "%d-%d", &options.show_first, &options.show_last) != 2)
        return fail("--codes takes FIRST-LAST");
    } else if (option == "--stamp") {
      if (std::sscanf(value.c_str(), "%d-%d", &options.stamp_first, &options.stamp_last) != 2)
        return fail("--stamp takes FIRST-LAST");
    } else if (option == "--ink" || option == "--paper") {
      if (!parse_colour(value, option == "--ink" ? options.ink : options.paper))
        return fail("not a colour: " + value);
    } else if (option == "--scale" || option == "--columns" || option == "--aspect") {
      // A reference to the chosen field, so that one parse_count call serves three options under
      // the same limits.
      int& field = option == "--scale" ? options.scale
                   : option == "--columns" ? options.columns
                                           : options.aspect;
      if (!parse_count(value, field)) return fail(option + " takes a number 1..64");
    } else {
      return fail("unknown option " + option);
    }
  }
  std::string bytes;
  if (!read_source(args[0], bytes)) return fail("cannot read " + args[0]);
  std::string error;
  auto image = bfnt_decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), error);
  if (!image) return fail(args[0] + ": " + error);
  if (palette_name == "file" && !image->palette) return fail(args[0] + " has no palette block");
  const std::string png = png_bytes(contact_sheet(*image, options));
  // png_bytes reports failure as an empty string, so that is tested first; otherwise an empty file
  // would replace the old PNG.
  if (png.empty() || !write_whole_file(args[1], png)) return fail("cannot write " + args[1]);
  return 0;
}

// Draws from FILE whenever the skier fits SIZE and turns to ART only when he does not. FILE must
// therefore be readable and decode even when the hand-drawn art ends up being used.
int icon(const std::vector<std::string>& args) {
  const bool hand = args.size() == 5 && args[3] == "--hand";
  if (args.size() != 3 && !hand) return fail("icon takes FILE SIZE PNG [--hand ART]");
  int size = 0;
  char* end = nullptr;
  const long v = std::strtol(args[1].c_str(), &end, 10);
  // The range is tested on the long, before the cast to int; a number too big for strtol comes
  // back as LONG_MAX and is refused here too.
  if (args[1].empty() || *end != '\0' || v < 1 || v > 1024)
    return fail("an icon's SIZE is 1..1024 pixels");
  size = static_cast<int>(v);
  std::string bytes, error;
  if (!read_source(args[0], bytes)) return fail("cannot read " + args[0]);
  auto images = bfnt_decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), error);
  if (!images) return fail(args[0] + ": " + error);
  std::optional<Picture> picture;
  // With no ART given, skier_icon is called even for a size that is too small, because it supplies
  // the reason in `error`. With ART given at a size where the scale is 1 or more, ART is never
  // opened, so faults in it go unreported.
  if (icon_scale(*images, size) >= 1 || !hand) {
    picture = skier_icon(*images, size, error);
  } else {
    std::string text;
    if (!read_source(args[4], text)) return fail("cannot read " + args[4]);
    const ArtResult art = parse_art(text);
    for (const SourceFault& f : art.faults)
      std::fprintf(stderr, "%s:%d: %s\n", args[4].c_str(), f.line, f.message.c_str());
    if (!art.faults.empty()) return 1;
    picture = hand_drawn_icon(art.image, size, error);
    // Reported here so that the message names ART; a failure of skier_icon falls through to the
    // check below.
    if (!picture) return fail(args[4] + ": " + error);
  }
  if (!picture) return fail(error);
  const std::string png = png_bytes(*picture);
  if (png.empty() || !write_whole_file(args[2], png)) return fail("cannot write " + args[2]);
  return 0;
}

// Prints each fault and turns the list into an exit status: 0 for an empty list, otherwise 1.
int report(const std::string& path, const std::vector<MapFault>& faults) {
  for (const MapFault& f : faults) {
    std::fprintf(stderr, "%s\n", fault_text(path, f).c_str());
  }
  return faults.empty() ? 0 : 1;
}

// FILE [--write OUT]: the checked file, and where to put its DOS text copy ("" for nowhere).
bool check_arguments(const std::vector<std::string>& args, std::string& out) {
  // `out` is left alone here, so the caller's empty string stands for "check only".
  if (args.size() == 1) return true;
  if (args.size() == 3 && args[1] == "--write") {
    out = args[2];
    return true;
  }
  return false;
}

// The shared end of check-map and check-index. The faults come first: one fault is enough to stop
// the copy from being written. The line ends are converted only in the copy, after the check has
// seen the bytes as they were read.
int check_and_write(const std::string& path, const std::string& bytes,
                    const std::vector<MapFault>& faults, const std::string& out) {
  if (report(path, faults) != 0) return 1;
  if (!out.empty() && !write_whole_file(out, to_dos_text(bytes))) return fail("cannot write " + out);
  return 0;
}

int check_map(const std::vector<std::string>& args) {
  std::string out;
  if (args.empty() || !check_arguments(args, out)) return fail("check-map takes MAP [--write OUT]");
  std::string bytes;
  if (!read_source(args[0], bytes)) return fail("cannot read " + args[0]);
  return check_and_write(args[0], bytes, check_course_map(bytes), out);
}

int check_index(const std::vector<std::string>& args) {
  std::string out;
  if (args.empty() || !check_arguments(args, out))
    return fail("check-index takes FILE [--write OUT]");
  std::string bytes;
  if (!read_source(args[0], bytes)) return fail("cannot read " + args[0]);
  // The maps are looked for beside the index, not in the working directory: "courses/index" gives
  // "courses". A bare file name gives an empty folder, and joining a name to that leaves the name
  // alone, so the working directory is searched.
  const std::filesystem::path folder = std::filesystem::path(args[0]).parent_path();
  // Hands the file system to the checker as a question about a name. A directory with a map's name
  // does not count as a map.
  auto exists = [&](const std::string& name) {
    return std::filesystem::is_regular_file(folder / name);
  };
  return check_and_write(args[0], bytes, check_course_index(bytes, exists), out);
}

// Takes no input file: the JSON comes entirely from course_kinds_json.
int kinds(const std::vector<std::string>& args) {
  if (args.size() != 1) return fail("kinds takes OUT");
  if (!write_whole_file(args[0], course_kinds_json())) return fail("cannot write " + args[0]);
  return 0;
}

}  // namespace

// Exit status: 0 for success or help, 1 when a command fails or finds faults, 2 for a missing or
// unknown command.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(Usage, stderr);
    return 2;
  }
  const std::string command = argv[1];
  // The program name and the command are dropped, so args[0] is a command's first operand.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "pack") return pack(args);
  if (command == "sheet") return sheet(args);
  if (command == "icon") return icon(args);
  if (command == "check-map") return check_map(args);
  if (command == "check-index") return check_index(args);
  if (command == "kinds") return kinds(args);
  if (command == "--help" || command == "help") {
    std::fputs(Usage, stdout);
    return 0;
  }
  std::fputs(Usage, stderr);
  return 2;
}
