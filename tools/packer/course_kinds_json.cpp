/*
 * Assembles the JSON text by hand from the CourseKinds table, so its output follows that table
 * without a second list to maintain.
 */
#include "packer/course_kinds_json.h"

#include "race/course_kinds.h"

namespace packer {

std::string course_kinds_json() {
  std::string out = "{\"kinds\": [\n";
  for (int k = 0; k < OBJECT_KINDS; ++k) {
    const CourseKind& kind = CourseKinds[k];
    const char* pairing = kind.pairing == Pairing::first    ? "first"
                          : kind.pairing == Pairing::second ? "second"
                                                            : "alone";
    const Footprint& covers = kind.footprint;
    const std::string footprint = covers.blocks ? "[" + std::to_string(covers.left) + ", " +
                                                      std::to_string(covers.right) + "]"
                                                : "null";
    // The letter goes in unescaped, so it must not be a quote or a backslash. The last kind gets
    // no comma, as JSON allows none there.
    out += std::string("  {\"letter\": \"") + kind.letter + "\", \"pairing\": \"" + pairing +
           "\", \"footprint\": " + footprint + "}" + (k + 1 < OBJECT_KINDS ? ",\n" : "\n");
  }
  return out + "]}\n";
}

}  // namespace packer
