// Reading the graphics pages as the monitor shows them, for tests that watch the game's
// picture.
#pragma once

// The colour index (0..15) of dot (x, y) of graphics page `page`: bit n from plane n.
int page_colour(int page, int x, int y);
