// Held keys, stick deflections and buttons against the counts and buttons they give at each
// tick of the mouse clock: the rule that the window and the page share.
#include "host/input/adapters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/face/pc98.h"
#include "support/machine_fixture.h"

namespace {

// Feeds scripted input to a MouseAdapter and compares what every tick gives back. The two table
// tests work alike: small helpers build functions that act on an adapter, a case lists them by
// tick, and the loop runs each one just before its tick. Ramps, fractions and press lengths carry
// over from one tick to the next, so the expected values depend on the order of the entries. The
// last two tests go through apply_pad and, on a machine, through give_tick.
constexpr int FULL = MouseAdapter::FULL_DEFLECTION;
constexpr int ZONE = MouseAdapter::DEAD_ZONE;
// Multiplied before it is divided, so that no fraction is lost: at rate 3 this deflection must
// give exactly 3 * 2 / 5 = 1.2 counts a tick.
constexpr int TWO_FIFTHS = ZONE + (FULL - ZONE) * 2 / 5;  // (FULL - ZONE) is a multiple of 5

// What a case does before a tick: `before[i]` runs before tick i.
using Before = std::function<void(MouseAdapter&)>;

// The length of dx sets how many ticks are run, and dy must be as long. The list before may be
// shorter, and an empty entry in it does nothing.
struct CountsCase {
  std::string name;
  int key_rate;
  std::vector<Before> before;
  std::vector<int> dx, dy;  // expected at ticks 0, 1, ...
};

// Round brackets ask for n copies of the value; braces would mean a list of two elements.
std::vector<int> repeat(int value, size_t n) { return std::vector<int>(n, value); }

// The arguments are captured by value, because the function runs from the case table long after
// this call has returned.
Before hold(Direction direction, bool held, Device device = Device::keys) {
  return [=](MouseAdapter& a) { a.hold(direction, device, held); };
}
Before stick(int x, int y) {
  return [=](MouseAdapter& a) { a.deflect(x, y); };
}
// Both run before the same tick, in this order, which is how a press and its release fall between
// two ticks. Neither may be empty: calling an empty std::function throws.
Before both(const Before& first, const Before& second) {
  return [=](MouseAdapter& a) {
    first(a);
    second(a);
  };
}

// The ramp of rate 3: 30ths of a count, 30 + 2 t at tick t, summed: 1 count at each of the
// first five ticks, 2 at the sixth; after RAMP_TICKS ticks, the rate at every tick.
std::vector<int> ramp_of_three() {
  std::vector<int> counts;
  int rest = 0;
  for (int t = 0; t < 40; ++t) {
    // The rest carries the fraction on. The sums at ticks 0 to 5 are 30, 32, 36, 42, 50 and 60,
    // which give 1, 1, 1, 1, 1 and 2 counts; from tick 30 on, 90 is added each time, which is 3
    // counts.
    rest += 30 + 2 * std::min(t, 30);
    counts.push_back(rest / 30);
    rest %= 30;
  }
  return counts;
}

TEST(MouseAdapter, HeldKeysAndSticksGiveTheirCountsTickByTick) {
  // ramp_of_three has the 30 written into it, so another ramp length must stop the test here and
  // not fail case by case. The next two checks hold the helper itself to values worked out by
  // hand.
  ASSERT_EQ(MouseAdapter::RAMP_TICKS, 30);
  std::vector<int> ramp = ramp_of_three();
  ASSERT_EQ(std::vector<int>(ramp.begin(), ramp.begin() + 6), (std::vector<int>{1, 1, 1, 1, 1, 2}));
  ASSERT_EQ(std::vector<int>(ramp.begin() + 31, ramp.end()), repeat(3, 9));
  std::vector<int> negative_ramp;
  for (int c : ramp) negative_ramp.push_back(-c);

  // Where sources mix, the numbers are sums: a key's first ramp count and the full stick give 1 +
  // 6 = 7, and a mouse move of 10 against a held left key gives 10 - 1 = 9, then -1 alone, since a
  // move is handed over once. Opposite keys cancel, and the one that remains starts its ramp anew.
  const CountsCase cases[] = {
      {"nothing held", 6, {}, repeat(0, 4), repeat(0, 4)},
      {"a tap between two ticks: one count, the finest step",
       6,
       {both(hold(Direction::right, true), hold(Direction::right, false))},
       {1, 0, 0},
       repeat(0, 3)},
      {"right held: the ramp to the rate", 3, {hold(Direction::right, true)}, ramp, repeat(0, 40)},
      {"left held: the same ramp the other way",
       3,
       {hold(Direction::left, true)},
       negative_ramp,
       repeat(0, 40)},
      {"down held: the vertical axis",
       3,
       {hold(Direction::down, true)},
       repeat(0, 6),
       {1, 1, 1, 1, 1, 2}},
      {"up and down held together: nothing",
       6,
       {both(hold(Direction::up, true), hold(Direction::down, true))},
       repeat(0, 3),
       repeat(0, 3)},
      {"right, then left too: nothing; right let go: left's ramp from its start",
       6,
       {hold(Direction::right, true),
        hold(Direction::left, true),
        {},
        hold(Direction::right, false)},
       {1, 0, 0, -1, -1},
       repeat(0, 5)},
      {"the D-pad holds on when the key is let go: the ramp goes on",
       3,
       {both(hold(Direction::right, true), hold(Direction::right, true, Device::pad)),
        {},
        {},
        {},
        {},
        hold(Direction::right, false)},
       std::vector<int>(ramp.begin(), ramp.begin() + 8),
       repeat(0, 8)},
      {"the stick inside the dead zone: nothing",
       6,
       {stick(ZONE, -ZONE)},
       repeat(0, 3),
       repeat(0, 3)},
      {"the stick at full deflection: the rate at once",
       6,
       {stick(FULL, -FULL)},
       repeat(6, 3),
       repeat(-6, 3)},
      {"two fifths of the way beyond the dead zone: 1.2 counts a tick, the fractions kept",
       3,
       {stick(TWO_FIFTHS, 0)},
       {1, 1, 1, 1, 2, 1, 1, 1, 1, 2},
       repeat(0, 10)},
      {"the stick turned the other way starts afresh",
       3,
       {stick(TWO_FIFTHS, 0), stick(-TWO_FIFTHS, 0)},
       {1, -1, -1, -1},
       repeat(0, 4)},
      {"the stick back to the middle: nothing, no rest left",
       3,
       {stick(TWO_FIFTHS, 0), stick(0, 0), stick(TWO_FIFTHS, 0)},
       {1, 0, 1, 1},
       repeat(0, 4)},
      {"a key and the stick together add up",
       6,
       {both(hold(Direction::right, true), stick(FULL, 0))},
       {7, 7},
       repeat(0, 2)},
      {"the mouse's own counts as they are, beside a held key",
       6,
       {both(hold(Direction::left, true), [](MouseAdapter& a) { a.move(10, -4); })},
       {9, -1},
       {-4, 0}},
      {"let go: held keys, the stick and counts not handed over",
       6,
       {both(hold(Direction::left, true), stick(0, FULL)),
        [](MouseAdapter& a) {
          // These counts are still waiting when let_go comes, so they must vanish along with the
          // held key and the stick: the ticks that follow expect 0.
          a.move(5, 5);
          a.let_go();
        }},
       {-1, 0, 0},
       {6, 0, 0}},
  };
  for (const CountsCase& c : cases) {
    MouseAdapter adapter(c.key_rate);
    std::vector<int> dx, dy;
    for (size_t t = 0; t < c.dx.size(); ++t) {
      // The second test skips the empty entries, which would throw if called.
      if (t < c.before.size() && c.before[t]) c.before[t](adapter);
      // The retrace number matters to the length of button presses, and no case here has a button,
      // so it stays 0.
      MouseTick tick = adapter.tick(0);
      dx.push_back(tick.dx);
      dy.push_back(tick.dy);
    }
    EXPECT_EQ(dx, c.dx) << c.name;
    EXPECT_EQ(dy, c.dy) << c.name;
  }
}

struct ButtonCase {
  std::string name;
  std::vector<Before> before;  // before the tick at retrace i (one tick a retrace)
  std::string left, right;     // at each of those ticks: '#' down, '.' up
};

Before press(bool left, Device device, bool down) {
  return [=](MouseAdapter& a) { a.button(left, device, down); };
}

TEST(MouseAdapter, EachButtonIsDownWhileAnyDeviceHoldsItAndAShortPressLastsTwoRetraces) {
  ASSERT_EQ(MouseAdapter::MIN_PRESS_RETRACES, 2u);
  // A press counts from the tick that first shows it: pressed before tick 0 and released before
  // tick 1, a button is still down at tick 1 and up at tick 2, hence "##...". With two devices on
  // one button, only the later release ends it.
  const ButtonCase cases[] = {
      {"Space held for three retraces",
       {press(true, Device::keys, true), {}, {}, press(true, Device::keys, false)},
       "###..",
       "....."},
      {"a tap between two ticks lasts two retraces",
       {both(press(false, Device::touch, true), press(false, Device::touch, false))},
       "....",
       "##.."},
      {"the mouse lets go while the key holds on",
       {both(press(true, Device::mouse, true), press(true, Device::keys, true)),
        {},
        {},
        press(true, Device::mouse, false),
        {},
        press(true, Device::keys, false)},
       "#####..",
       "......."},
      {"A and B of the pad: both buttons",
       {both(press(true, Device::pad, true), press(false, Device::pad, true)),
        {},
        {},
        press(false, Device::pad, false)},
       "######",
       "###..."},
      {"let go: every device's buttons, after the shortest press",
       {press(true, Device::keys, true), [](MouseAdapter& a) { a.let_go(); }},
       "##...",
       "....."},
  };
  for (const ButtonCase& c : cases) {
    MouseAdapter adapter;
    std::string left, right;
    for (size_t k = 0; k < c.left.size(); ++k) {
      if (k < c.before.size() && c.before[k]) c.before[k](adapter);
      // Here the retrace number moves on by one a tick, so each character stands for one retrace.
      MouseTick tick = adapter.tick(k);
      left += tick.left ? '#' : '.';
      right += tick.right ? '#' : '.';
    }
    EXPECT_EQ(left, c.left) << c.name;
    EXPECT_EQ(right, c.right) << c.name;
  }
}

TEST(MouseAdapter, ThePadsStickDPadAndButtonsGoThroughTheAdapterAndStartIsEsc) {
  MouseAdapter adapter(4);
  // The test never writes to this state itself: knowing that Start was already down is left to
  // apply_pad.
  PadState last;
  PadState pad;
  pad.stick_x = -FULL;
  pad.down = true;
  pad.b = true;
  pad.start = true;
  PadKeys keys = apply_pad(pad, last, adapter);
  EXPECT_TRUE(keys.esc_down);
  EXPECT_FALSE(keys.esc_up);
  // The full stick gives the whole rate of 4 at once, while the D-pad's down begins a ramp with 1;
  // B is the right button.
  EXPECT_EQ(adapter.tick(0), (MouseTick{-4, 1, false, true}));
  keys = apply_pad(pad, last, adapter);  // the same state again: no new stroke
  EXPECT_FALSE(keys.esc_down);
  // A blank state lets go of the stick, the D-pad, B and Start in one step.
  pad = PadState{};
  pad.a = true;
  keys = apply_pad(pad, last, adapter);
  EXPECT_TRUE(keys.esc_up);
  // B went down at retrace 0 and its shortest press still covers retrace 1, so the buttons are
  // compared only at retrace 2.
  adapter.tick(1);
  EXPECT_EQ(adapter.tick(2), (MouseTick{0, 0, true, false}));
}

// Handed to the machine: counts added to the interface's, and a button changed only where the
// adapter's own press or release changed it, so that a script's player holding it too keeps it.
class MouseAdapterOnTheMachine : public MachineTest {};

TEST_F(MouseAdapterOnTheMachine, GivesItsCountsAndOnlyItsOwnButtonChanges) {
  MouseAdapter adapter;
  adapter.hold(Direction::right, Device::keys, true);
  adapter.give_tick(0);
  EXPECT_EQ(pc98().mouse.pending_x, 1);
  mouse_button(true, true);  // the script's player
  // The left button is down on the machine but was never pressed through the adapter, so this tick
  // must leave it alone.
  adapter.give_tick(1);
  EXPECT_TRUE(pc98().mouse.left) << "the adapter let go of a button it never pressed";
  adapter.button(false, Device::keys, true);
  adapter.give_tick(2);
  EXPECT_TRUE(pc98().mouse.right);
  adapter.button(false, Device::keys, false);
  // Retrace 5 is well past the shortest press that began at 2, so the release must show now, and
  // on the right button only.
  adapter.give_tick(5);
  EXPECT_FALSE(pc98().mouse.right);
  EXPECT_TRUE(pc98().mouse.left);
}

}  // namespace
