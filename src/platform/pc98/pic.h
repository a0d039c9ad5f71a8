// The two interrupt controllers, master and slave.
#pragma once

#include <cstdint>

struct PicState {
  uint8_t mask;        // IMR
  uint8_t in_service;  // ISR
  uint8_t requests;    // IRR
  bool read_isr;       // OCW3 0Bh: the next read of the command port returns the ISR
};
// This device's part of the one machine (state.h), which holds it.
extern PicState &pic_master, &pic_slave;

void pic_reset();
void pic_write(uint16_t port, uint8_t value);
uint8_t pic_read(uint16_t port);
void pic_raise_master(int line);
void pic_raise_slave(int line);
int pic_acknowledge();  // the vector of the line taken into service, or -1
// What the BIOS's handlers do for a line nobody hooked.
void pic_default_master_handler();
void pic_default_slave_handler();
