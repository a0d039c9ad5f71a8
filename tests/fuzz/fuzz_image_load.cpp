// BFNT files of any content: the loader either refuses them or returns a block it can fill.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_drive.h"
#include "platform/face/dos.h"
#include "text/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_drive_put("IMAGE.BIN", data, size);
  for (int16_t with_mask = 0; with_mask <= 1; ++with_mask) {
    ImageHeader header{};
    ImageBlock* block = image_load("IMAGE.BIN", &header, with_mask);
    far_free(block);
    if (header.palette_count > 0) {
      far_free(header.palette);
    }
  }
  return 0;
}
