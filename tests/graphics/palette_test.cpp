// Palette writes and the 16-step fades.
#include "graphics/palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "input/retrace.h"
#include "support/game_fixture.h"

namespace {

// Tests palette writes and fades by comparing the machine's palette registers with the program's
// own records, ShownPalette and fade_state. set_palette changes the registers alone, while a fade
// step writes the registers and ShownPalette together. A fade is prepared by start_fade and then
// moved on by repeated fade_step calls, which take a step once per period until sixteen are done.
// The last tests record the registers at each retrace to see what fade_to_black puts on the screen
// and when.
struct Rgb {
  int green, red, blue;
  bool operator==(const Rgb&) const = default;
};

Rgb hardware(int i) {
  const PaletteState& p = pc98().palette;
  return {p.green[i], p.red[i], p.blue[i]};
}

Rgb entry(const Palette palette, int i) {
  return {palette[i].green, palette[i].red, palette[i].blue};
}

class PaletteTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // These globals outlive a test, so a fade or colours left by an earlier one would otherwise
    // leak in. Several tests rely on ShownPalette starting out black.
    fade_state = FadeState{};
    for (PaletteEntry& e : ShownPalette) e = {0, 0, 0};
  }
};

TEST_F(PaletteTest, SetPaletteWritesAllSixteenAndLeavesTheFadeAlone) {
  const Palette* palettes[] = {&RacePalette1, &RacePalette2, &RacePalette3, &TitlePalette};
  // A fade in progress gives fade_state values that a stray write would change. No fade_step is
  // called, so it must stay exactly as started.
  start_fade(RacePalette1, RacePalette2, 16);
  const FadeState fade_before = fade_state;
  for (const Palette* palette : palettes) {
    set_palette(*palette);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(hardware(i), entry(*palette, i)) << i;
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(entry(ShownPalette, i), (Rgb{0, 0, 0}));
  EXPECT_EQ(fade_state.steps_left, fade_before.steps_left);
  EXPECT_EQ(fade_state.level[7][1], fade_before.level[7][1]);
  set_black_palette();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(hardware(i), (Rgb{0, 0, 0}));
}

TEST_F(PaletteTest, EntryWritesOneColourInPortOrder) {
  set_palette(TitlePalette);
  // Three different values make any swap of components visible, and the neighbours 8 and 10 show
  // that just one entry was written.
  set_palette_entry(9, 3, 7, 12);
  EXPECT_EQ(hardware(9), (Rgb{3, 7, 12}));
  EXPECT_EQ(hardware(8), entry(TitlePalette, 8));
  EXPECT_EQ(hardware(10), entry(TitlePalette, 10));
}

TEST_F(PaletteTest, CopyPaletteCopiesAllEntries) {
  Palette target{};
  copy_palette(RacePalette3, target);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(entry(target, i), entry(RacePalette3, i));
}

// One component per case; the other two stay 0 in source and target.
TEST_F(PaletteTest, FadeStepsWriteTheComponentSequence) {
  struct Case {
    int16_t from, to;
    std::vector<int> written;
  };
  // After step s the value is from + (to - from) * s / 16, rounded down. From 10 to 5, step 1
  // gives 9.69 and step 3 gives 9.06, both written as 9, and step 4 gives 8.75, written as 8. A
  // falling component therefore moves on the first step, while 0 to 15 still shows 0 there.
  const Case cases[] = {
      {15, 0, {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0}},
      {0, 15, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {8, 8, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}},
      {10, 5, {9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6, 5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    for (int component = 0; component < 3; ++component) {
      Palette from{}, to{};
      // The pointers let one loop drive green, red and blue in turn. Both palettes are zeroed on
      // each pass, so the component of the previous pass does not linger.
      int16_t* f[3] = {&from[4].green, &from[4].red, &from[4].blue};
      int16_t* t[3] = {&to[4].green, &to[4].red, &to[4].blue};
      *f[component] = c.from;
      *t[component] = c.to;
      start_fade(from, to, 1);
      for (int s = 0; s < 16; ++s) {
        fade_step();
        const Rgb got = hardware(4);
        const int values[3] = {got.green, got.red, got.blue};
        EXPECT_EQ(values[component], c.written[s])
            << c.from << " to " << c.to << " component " << component << " step " << s + 1;
        EXPECT_EQ(entry(ShownPalette, 4), got);
      }
      EXPECT_EQ(fade_state.steps_left, 0);
    }
  }
}

TEST_F(PaletteTest, SixteenthStepWritesTheTargetExactly) {
  const Palette* palettes[] = {&RacePalette1, &RacePalette2, &RacePalette3, &TitlePalette};
  for (const Palette* from : palettes) {
    for (const Palette* to : palettes) {
      // The pairs include a palette faded to itself. Intermediate steps drop fractions, but at
      // step 16 the whole difference has been applied and nothing may be left over.
      start_fade(*from, *to, 1);
      for (int s = 0; s < 16; ++s) fade_step();
      for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(hardware(i), entry(*to, i));
        EXPECT_EQ(entry(ShownPalette, i), entry(*to, i));
      }
    }
  }
}

TEST_F(PaletteTest, StepsFallEveryPeriodCalls) {
  for (int16_t period : {16, 3, 1}) {
    start_fade(RacePalette1, RacePalette3, period);
    std::vector<int> step_calls;
    // The 40 calls beyond the sixteenth step would reveal a fade that fails to stop.
    for (int call = 1; call <= 16 * period + 40; ++call) {
      const int16_t left = fade_state.steps_left;
      fade_step();
      if (fade_state.steps_left != left) step_calls.push_back(call);
    }
    ASSERT_EQ(step_calls.size(), 16u) << "period " << period;
    // The first step comes on the call numbered period, not on the first call: with period 3 the
    // steps fall on calls 3, 6 and so on up to 48.
    for (int s = 0; s < 16; ++s) EXPECT_EQ(step_calls[s], (s + 1) * period) << "period " << period;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(hardware(i), entry(RacePalette3, i));
  }
}

TEST_F(PaletteTest, IdleFadeStepChangesNothing) {
  set_palette(TitlePalette);
  fade_state.steps_left = 0;
  // One more tick would reach the period of 6. An idle fade must therefore be recognised before
  // the tick is advanced, or the first call would take a step.
  fade_state.tick = 5;
  fade_state.period = 6;
  const uint32_t writes = pc98().palette.generation;
  for (int call = 0; call < 3; ++call) fade_step();
  EXPECT_EQ(fade_state.tick, 5);
  EXPECT_EQ(pc98().palette.generation, writes);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(entry(ShownPalette, i), (Rgb{0, 0, 0}));
}

TEST_F(PaletteTest, SetPaletteDuringAFadeIsOverwrittenByTheNextStep) {
  start_fade(RacePalette1, RacePalette2, 2);
  fade_step();
  fade_step();
  set_palette(TitlePalette);
  // With period 2 the first two calls made one step, so this third call only ticks and the title
  // colours stay. The fourth steps from the fade's own levels and replaces all sixteen entries.
  fade_step();
  EXPECT_EQ(hardware(13), entry(TitlePalette, 13));  // no step on this call
  fade_step();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(hardware(i), entry(ShownPalette, i)) << i;
  EXPECT_NE(hardware(13), entry(TitlePalette, 13));
}

TEST_F(PaletteTest, RestartedFadeBeginsAgainFromItsSource) {
  start_fade(RacePalette1, TitlePalette, 1);
  for (int s = 0; s < 9; ++s) fade_step();
  // Seven steps of the first fade are still due here. The new start has to replace both the count
  // and the levels for the sixteen steps below to land on RacePalette3.
  start_fade(RacePalette2, RacePalette3, 1);
  EXPECT_EQ(fade_state.steps_left, 16);
  for (int s = 0; s < 16; ++s) fade_step();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(hardware(i), entry(RacePalette3, i));
}

// A period below 1 cannot be met by the tick: such a fade steps on every call.
TEST_F(PaletteTest, PeriodBelowOneStepsOnEveryCall) {
  for (int16_t period : {0, -1, -300}) {
    start_fade(RacePalette1, RacePalette2, period);
    for (int call = 1; call <= 16; ++call) {
      fade_step();
      EXPECT_EQ(fade_state.steps_left, 16 - call) << "period " << period;
    }
  }
}

// Records the hardware palette at every retrace.
class PaletteRecorder : public HostHooks {
 public:
  void on_retrace(uint64_t) override {
    std::vector<Rgb> colours;
    for (int i = 0; i < 16; ++i) colours.push_back(hardware(i));
    seen.push_back(colours);
  }
  // Indexed by retrace, then by colour; the first index counts from when the hook was set or the
  // list last cleared.
  std::vector<std::vector<Rgb>> seen;
};

TEST_F(PaletteTest, FadeToBlackRunsSixteenStepsAtItsPace) {
  for (int16_t frames : {1, 2}) {
    machine_reset(quiet_config());
    fade_state = FadeState{};
    PaletteRecorder recorder;
    machine_set_hooks(&recorder);
    retrace_install();
    set_palette(RacePalette1);
    fade_to_black(RacePalette1, frames);
    retrace_remove();
    // The recorder is local to this pass, so the machine must let go of it before it is destroyed.
    machine_set_hooks(nullptr);

    // One retrace passes before the first step, then each of the 16 steps lasts `frames` retraces:
    // 17 in all for 1, and 33 for 2.
    EXPECT_EQ(RetraceCounter, 1 + 16 * frames);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(hardware(i), (Rgb{0, 0, 0}));
      EXPECT_EQ(entry(ShownPalette, i), (Rgb{0, 0, 0}));
    }
    EXPECT_EQ(fade_state.steps_left, 0);
    // The screen shows each step for `frames` retraces: white (colour 7) goes 14, 13, ...
    ASSERT_GE(recorder.seen.size(), static_cast<size_t>(1 + 16 * frames));
    for (int s = 1; s <= 15; ++s) {
      for (int f = 0; f < frames; ++f) {
        // Entry 0 holds the source colours, so step 1 begins at entry 1. With frames 2, step 1 is
        // in entries 1 and 2, step 2 in entries 3 and 4, and step 15 ends at entry 30.
        EXPECT_EQ(recorder.seen[s * frames + f - frames + 1][7].green, 15 - s)
            << "frames " << frames << " step " << s;
      }
    }
  }
}

// The race ends with a fade from whatever colours its cross-fade has reached.
TEST_F(PaletteTest, FadeToBlackFromTheShownColoursStartsThere) {
  PaletteRecorder recorder;
  machine_set_hooks(&recorder);
  retrace_install();
  set_palette(RacePalette1);
  // set_palette does not fill ShownPalette, so it is copied by hand to agree with the registers
  // before the cross-fade.
  copy_palette(RacePalette1, ShownPalette);
  start_fade(RacePalette1, RacePalette3, 1);
  for (int s = 0; s < 9; ++s) fade_step();
  Palette reached;
  // The fade to black takes ShownPalette as its source and also overwrites it at each step, so the
  // starting colours are kept in a copy for the checks.
  copy_palette(ShownPalette, reached);
  // Dropping earlier records makes entry 0 the first retrace of the fade to black.
  recorder.seen.clear();
  fade_to_black(ShownPalette, 1);
  retrace_remove();
  machine_set_hooks(nullptr);

  ASSERT_GE(recorder.seen.size(), 2u);
  for (int i = 0; i < 16; ++i) {
    // One sixteenth of the way from each component c to 0 is c - 1 (and 0 stays 0).
    const Rgb r = entry(reached, i);
    // For a component of 9 the first step gives 9 - 9/16 = 8.44, written as 8. For 1 it gives
    // 0.94, written as 0.
    const Rgb first_step{std::max(r.green - 1, 0), std::max(r.red - 1, 0),
                         std::max(r.blue - 1, 0)};
    EXPECT_EQ(recorder.seen[0][i], r) << "before the first step, colour " << i;
    EXPECT_EQ(recorder.seen[1][i], first_step) << "colour " << i;
  }
  // Confirms that the nine steps really moved colour 7; otherwise a fade from RacePalette1 itself
  // could pass.
  EXPECT_NE(entry(reached, 7), entry(RacePalette1, 7));
}

}  // namespace
