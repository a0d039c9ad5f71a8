// The tests of the game's rooms start from a machine just switched on and a program whose data
// segment is as the executable image holds it, whatever an earlier test left.
#pragma once

#include "flow/data_segment.h"
#include "support/machine_fixture.h"

class GameTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    reset_data_segment();
  }
};

class GameDriveTest : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    reset_data_segment();
  }
};
