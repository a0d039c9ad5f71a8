// The desktop icon: the skier as the race stamps him, red on the snow, passing a tree under
// the sky, on a tile with rounded corners. It is drawn as the graphics screen would show it: a
// small picture of graphics pixels in the colours of the first race palette, each pixel then
// a whole block of screen pixels, as many wide as the scale and twice as tall (the screen
// shows a picture line on two monitor lines). So every size stays crisp: 48 pixels is a
// picture of 48 x 24 graphics pixels at scale 1; 64, 128 and 256 pixels are one picture of
// 64 x 32 at scales 1, 2 and 4. A size too small for the skier (he is 32 pixels wide) takes
// a picture drawn by hand, at a whole multiple when the size is one of its size.
#pragma once

#include <optional>
#include <string>

#include "packer/bfnt.h"
#include "packer/picture.h"

namespace packer {

// The pose of the icon: the skis across the slope, the body leaning into a turn.
constexpr int ICON_POSE = 22;

// The screen pixels a graphics pixel is wide in the icon of `size` (and twice that tall); 0
// when the skier of `images` does not fit that size.
int icon_scale(const BfntImage& images, int size);

// The icon of `size` pixels square with the pose ICON_POSE of a pictures file of the game's
// shape (64 x 16 pixels a character, 16 colours, characters 1..31 the skier). Nothing, with
// the reason in `error`, when the file has no such pose or the size is too small for it.
std::optional<Picture> skier_icon(const BfntImage& images, int size, std::string& error);

// The icon of `size` pixels square from a picture drawn by hand: the first character of
// `art`, square, in the art's palette with colour 0 transparent, each pixel a square block
// of size / its size screen pixels. Nothing, with the reason in `error`, for art that is not
// square, has no palette, or whose size does not divide `size`.
std::optional<Picture> hand_drawn_icon(const BfntImage& art, int size, std::string& error);

}  // namespace packer
