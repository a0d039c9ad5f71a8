// The course object kinds as JSON, for the course maker (tools/make_courses.py), which places
// objects by the same footprints the race and the course check use.
#pragma once

#include <string>

namespace packer {

// {"kinds": [{"letter": "A", "pairing": "first", "footprint": [-64, 0]}, ...]}, one kind a
// line in kind order; a footprint is null for a kind that stops no one.
std::string course_kinds_json();

}  // namespace packer
