// The copy of what the monitor's picture is made of, taken and compared in one pass.
#include "host/picture/picture_inputs.h"

#include <cstring>

#include "platform/machine.h"

namespace {

// Copies `from` over `to` and tells whether they differed.
bool take(void* to, const void* from, size_t bytes) {
  if (std::memcmp(to, from, bytes) == 0) return false;
  std::memcpy(to, from, bytes);
  return true;
}

}  // namespace

bool PictureInputs::changed() {
  const Pc98State& machine = pc98();
  const GraphicsState& graphics = machine.graphics;
  Settings now{graphics.shown, static_cast<uint8_t>(graphics.display_page & 1),
               graphics.lines_per_row, machine.palette.generation, machine.glyphs.generation};
  bool differs = !taken_ || !(now == settings_);
  settings_ = now;
  taken_ = true;
  // Every part is taken even once a difference is found, so that the copy is whole.
  differs |= take(planes_, graphics.planes[now.page], sizeof planes_);
  differs |= take(cells_, machine.text.cells, sizeof cells_);
  differs |= take(attributes_, machine.text.attributes, sizeof attributes_);
  return differs;
}
