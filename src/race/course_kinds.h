// The kinds of course object, one row each: the letter a course map places it with, its
// figure, whether it is one of a pair of colours, and what it covers at snow level. The race
// spawns and draws from this table, the course checker asks it what stops a skier, and the
// course maker reads a copy of it that the build writes out (talmorix-pack kinds).
#pragma once

#include <cstdint>

// A figure as a list of 16-bit words: polygon count, then per polygon its vertex count, the
// vertex pairs (x, y) and its colour.
using Shape = int16_t;

namespace figures {

// Each pair (X, XAlt) is one outline in two colours. Every polygon below runs
// counter-clockwise on the screen (y downward), is convex and has at most two vertices on its
// top line: the polygon fill walks its left side forward from the top vertex and needs all
// three.

// Walls that reach 64 units left of the anchor (A, B) or right of it (C, D).
inline constexpr Shape WallLeft[] = {1, 4, -64, -60, -64, 8, 0, 0, -16, -50, 14};
inline constexpr Shape WallLeftAlt[] = {1, 4, -64, -60, -64, 8, 0, 0, -16, -50, 15};
inline constexpr Shape WallRight[] = {1, 4, 16, -50, 0, 0, 64, 8, 64, -60, 14};
inline constexpr Shape WallRightAlt[] = {1, 4, 16, -50, 0, 0, 64, 8, 64, -60, 15};
// Low barriers (E..H).
inline constexpr Shape BarrierLeft[] = {1, 4, -64, -24, -64, 8, 0, 0, 0, -20, 11};
inline constexpr Shape BarrierLeftAlt[] = {1, 4, -64, -24, -64, 8, 0, 0, 0, -20, 8};
inline constexpr Shape BarrierRight[] = {1, 4, 0, -20, 0, 0, 64, 8, 64, -24, 11};
inline constexpr Shape BarrierRightAlt[] = {1, 4, 0, -20, 0, 0, 64, 8, 64, -24, 8};
// Banners hung above the snow, narrow (I, J) and wide (K, L).
inline constexpr Shape BannerNarrow[] = {1, 4, -9, -60, -9, -40, 9, -40, 9, -60, 14};
inline constexpr Shape BannerNarrowAlt[] = {1, 4, -9, -60, -9, -40, 9, -40, 9, -60, 13};
inline constexpr Shape BannerWide[] = {1, 4, -25, -60, -25, -40, 25, -40, 25, -60, 14};
inline constexpr Shape BannerWideAlt[] = {1, 4, -25, -60, -25, -40, 25, -40, 25, -60, 13};
// Walls with a banner end: reaching left (M, N) or right (O, P).
inline constexpr Shape GateLeft[] = {1, 5, -64, -60, -64, 8, 0, 0, 8, -40, 8, -60, 14};
inline constexpr Shape GateLeftAlt[] = {1, 5, -64, -60, -64, 8, 0, 0, 8, -40, 8, -60, 13};
inline constexpr Shape GateRight[] = {1, 5, -8, -60, -8, -40, 0, 0, 64, 8, 64, -60, 14};
inline constexpr Shape GateRightAlt[] = {1, 5, -8, -60, -8, -40, 0, 0, 64, 8, 64, -60, 13};
// A small tree: trunk, then crown (Q).
inline constexpr Shape Tree[] = {2,                                     //
                                 4, -4, -4,  -4, 0,  4, 0,  4, -4, 10,  //
                                 3, 0,  -48, -8, -4, 8, -4, 12};
// A signboard on two posts (R).
inline constexpr Shape Signboard[] = {4,                                          //
                                      4, -7, -27, -7, -17, 7,  -17, 7,  -27, 2,   //
                                      4, -6, -2,  -9, 1,   9,  1,   6,  -2,  15,  //
                                      4, -8, -30, -8, 0,   -7, 0,   -7, -30, 10,  //
                                      4, 7,  -30, 7,  0,   8,  0,   8,  -30, 10};
// A flag without a pole (S), and flags on a pole at their left (T) or right (U).
inline constexpr Shape Flag[] = {1, 4, -8, -60, -8, -50, 8, -50, 8, -60, 10};
inline constexpr Shape FlagPoleLeft[] = {2,                                          //
                                         4, -6, -60, -6, -50, 8,  -50, 8,  -60, 10,  //
                                         4, -7, -62, -7, 0,   -6, 0,   -6, -62, 10};
inline constexpr Shape FlagPoleRight[] = {2,                                        //
                                          4, -8, -60, -8, -50, 6, -50, 6, -60, 10,  //
                                          4, 6,  -62, 6,  0,   7, 0,   7, -62, 10};

}  // namespace figures

// A kind of a pair shows its own figure on rows of even index and the next kind's on rows of
// odd index: the first of a pair changes colour from row to row, and the second shows its own
// figure on even rows only (the course maker keeps it to those).
enum class Pairing : uint8_t { alone, first, second };

// What a figure covers at snow level, relative to its anchor, in world units: the closed span
// of x that it fills on the line where the race tests the snow under the skier, over every
// depth it passes. A figure that never reaches that line (a banner, a hanging flag) stops no
// one.
struct Footprint {
  bool blocks;
  int16_t left;
  int16_t right;
};
inline constexpr Footprint Overhead{false, 0, 0};

struct CourseKind {
  char letter;
  const Shape* shape;
  Pairing pairing;
  Footprint footprint;
};

inline constexpr CourseKind CourseKinds[] = {
    {'A', figures::WallLeft, Pairing::first, {true, -64, 0}},
    {'B', figures::WallLeftAlt, Pairing::second, {true, -64, 0}},
    {'C', figures::WallRight, Pairing::first, {true, 0, 64}},
    {'D', figures::WallRightAlt, Pairing::second, {true, 0, 64}},
    {'E', figures::BarrierLeft, Pairing::first, {true, -64, 0}},
    {'F', figures::BarrierLeftAlt, Pairing::second, {true, -64, 0}},
    {'G', figures::BarrierRight, Pairing::first, {true, 0, 64}},
    {'H', figures::BarrierRightAlt, Pairing::second, {true, 0, 64}},
    {'I', figures::BannerNarrow, Pairing::first, Overhead},
    {'J', figures::BannerNarrowAlt, Pairing::second, Overhead},
    {'K', figures::BannerWide, Pairing::first, Overhead},
    {'L', figures::BannerWideAlt, Pairing::second, Overhead},
    {'M', figures::GateLeft, Pairing::first, {true, -64, 2}},
    {'N', figures::GateLeftAlt, Pairing::second, {true, -64, 2}},
    {'O', figures::GateRight, Pairing::first, {true, -2, 64}},
    {'P', figures::GateRightAlt, Pairing::second, {true, -2, 64}},
    {'Q', figures::Tree, Pairing::alone, {true, -8, 8}},
    {'R', figures::Signboard, Pairing::alone, {true, -9, 9}},
    {'S', figures::Flag, Pairing::alone, Overhead},
    {'T', figures::FlagPoleLeft, Pairing::alone, {true, -7, -6}},
    {'U', figures::FlagPoleRight, Pairing::alone, {true, 6, 7}},
};
constexpr int OBJECT_KINDS = sizeof CourseKinds / sizeof CourseKinds[0];

// A map byte's kind is its distance from the first letter; the race counts on the letters
// running on without a gap, and on a pair's second following its first.
constexpr bool kinds_are_in_order() {
  for (int k = 0; k < OBJECT_KINDS; ++k) {
    if (CourseKinds[k].letter != CourseKinds[0].letter + k) return false;
    const bool second = CourseKinds[k].pairing == Pairing::second;
    if (second != (k > 0 && CourseKinds[k - 1].pairing == Pairing::first)) return false;
  }
  return true;
}
static_assert(kinds_are_in_order());

// The kind a map byte stands for, or -1 for a byte that is no object letter.
constexpr int kind_of_letter(char letter) {
  const int kind = letter - CourseKinds[0].letter;
  return kind >= 0 && kind < OBJECT_KINDS ? kind : -1;
}

// The kind whose figure shows for `kind` on a row of that parity (0 even, 1 odd).
// FAITHFUL F08: the last paired kind (P) on an odd row takes the next kind's figure, the tree, as
// the original's table lookup did.
constexpr int shown_kind(int kind, int parity) {
  return CourseKinds[kind].pairing == Pairing::alone ? kind : kind + parity;
}
