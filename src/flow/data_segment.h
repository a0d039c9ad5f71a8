// The program's data segment: every global of the game, room by room, and what each is for.
// A DOS program starts with its data segment as the executable image left it; a second run of
// the program in the same host process (the tests, the soak, the benchmarks) must start so
// too, and reset_data_segment brings every one of them back to that state.
//
// Names: a global the original names keeps its name (MouseState, RetraceCounter, CourseStore,
// SteeringTables, RaceClock, ShownPalette, rank_table, character_images ...), the
// capitalised ones being its records of several fields; a record's type is its name with
// `Fields` (MouseStateFields). Every other global is lower_case, named for what it belongs to
// (mouse_saved_vector, course_list).
//
// Kinds: "shared" is written by an interrupt handler and read by the main line; "faithful" is
// state the original keeps between screens and that a player can see carry over; "working" is
// what one operation keeps while it runs or between its two halves (an install and its
// removal).
//
//   input     MouseState               shared    the mouse handler's position, movement, buttons
//             mouse_saved_vector       working   INT 15h before mouse_install
//             mouse_installed          working   whether mouse_saved_vector is held
//             RetraceCounter           shared    retraces counted by the vertical-sync handler
//             frame_mark               working   the count at frame_wait's last return
//             retrace_saved_vector     working   INT 0Ah before retrace_install
//             saved_stop_vector        working   INT 06h before break_keys_off
//             saved_break_vector       working   INT 23h before break_keys_off
//             break_keys_hooked        working   whether the two above are held
//   text      program_directory        faithful  the directory of the program's own path
//             program_directory_whole  faithful  false when that directory could not be held
//             glyph_save               working   the machine's own glyphs while the game's are in
//   graphics  ShownPalette             faithful  the colours the last fade step wrote
//             fade_state               working   the cross-fade under way
//   race      CourseStore              faithful  the rows of the last course map read
//             SteeringTables           working   sideways step and pull per heading, built once
//             object_slots             working   the live course objects of the race
//             draw_list, draw_count    working   one frame's objects to draw, far to near
//             draw_skip                faithful  far objects left out while frames run late
//             RaceClock                faithful  the race's time, read by the ranking
//   scores    rank_table               faithful  the ranking of the course in view
//             last_name                faithful  the name entered last, for the recall cell
//             save_area                working   what the name grid covers while it is up
//   flow      character_images         faithful  TALMORIX.C64, loaded for the whole run
//             skip_title               working   an aborted race goes back to the selection
//             selected_map_name        faithful  the course picked ...
//             selected_course_title    faithful  ... its title ...
//             score_file_name          faithful  ... and its score file
//             course_list              working   the courses of the index as last read
#pragma once

void reset_data_segment();
