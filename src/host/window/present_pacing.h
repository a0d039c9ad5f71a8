// When the window puts a frame on the screen: in step with the host display's own refresh
// (vsync, so no frame is ever torn) whenever that cannot hold up the machine's next retrace.
//
// A synced present returns at the display's next vertical blank, up to one refresh period of
// the display later. The window presents only while the machine halts, and starts a synced
// present only when that blank falls before the machine's next retrace with a little to
// spare: the retrace, not the display, paces the program. The blank is foreseen from the
// last synced present that waited for one (it returned at a blank, and blanks repeat at the
// display's period); without such a sighting, the whole period is allowed for.
//
// A frame that cannot go out synced waits for the next halt; should its successor not fit
// either, that one goes out at once without the sync, so that a program which leaves too
// little idle time for the sync still shows every other frame. Displays without vsync get
// every frame at once, and so do those whose synced presents turn out never to wait.
#pragma once

enum class PresentWay {
  synced,    // wait for the display's blank
  at_once,   // the sync off: returns at once, may tear
  later,     // not now: the machine's next retrace would come late
};

class PresentPacing {
 public:
  // `vsync`: the renderer can sync; `display_period`: seconds between the display's blanks.
  PresentPacing(bool vsync, double display_period);

  // Times are seconds on the host's steady clock. `next_retrace`: when the machine's next
  // vertical retrace falls. `dropped_before`: the frame before this one never went out.
  PresentWay choose(double now, double next_retrace, bool dropped_before) const;
  // After a present chosen as `way`: when it started and when it returned, and the retrace
  // it was meant to clear.
  void presented(PresentWay way, double start, double end, double next_retrace);

  // When a synced present started at `now` is foreseen to return.
  double synced_end(double now) const;

  // Time kept free between a synced present's return and the machine's retrace, for the
  // machine to wake and take its interrupt.
  static constexpr double SPARE = 0.0005;
  // A synced present that took this share of a period or more waited for a blank.
  static constexpr double WAITED_SHARE = 0.25;
  // A sighting of the blank is trusted for this long: the display's true period differs a
  // little from the whole number of hertz the host reports (59.94 Hz is reported as 60), and
  // a quarter of a second lets that drift no more than a quarter of a millisecond.
  static constexpr double SIGHTING_LIFETIME = 0.25;
  // After this many synced presents in a row that returned after the retrace they were
  // meant to clear, the display's sync is not what it claims (a compositor that queues
  // frames, a wrong refresh rate): every frame then goes out at once.
  static constexpr int OVERRUNS_TO_GIVE_UP = 3;
  // After this many synced presents in a row that returned before a quarter of a period,
  // the present does not wait for the display at all (SDL's software renderer into an X
  // server without a display, as Xvfb is, says it syncs and never waits): every frame then
  // goes out at once. Without this, the pacing allowed a whole period for each synced
  // present it could never see wait, held one frame in two back for it, and the frames
  // that went out came a retrace late. A display that does sync returns that early a
  // quarter of the time, so sixteen in a row (about one chance in four thousand million)
  // do not turn its sync off.
  static constexpr int QUICK_RETURNS_TO_GIVE_UP = 16;

 private:
  bool vsync_;
  double period_;
  bool sighted_ = false;
  double blank_ = 0;  // the host time of a sighted blank
  int overruns_ = 0;  // in a row
  int quick_returns_ = 0;  // in a row
};
