// The two display controllers as far as the program meets them.
#pragma once

#include <cstdint>

void gdc_reset();
void gdc_write(uint16_t port, uint8_t value);
uint8_t gdc_status();       // the graphics GDC's status at A0h
uint8_t text_gdc_status();  // the text GDC's status at 60h
