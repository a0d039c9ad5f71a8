// SDL's game controller events into the standard layout's state, and that into the adapter.
#ifdef TALMORIX_HAVE_SDL

#include "host/window/gamepad.h"

#include <cstdio>

namespace {

// SDL's axes run -32768..32767, one more to the left and up than to the right and down.
int deflection(Sint16 value) {
  return value < -MouseAdapter::FULL_DEFLECTION ? -MouseAdapter::FULL_DEFLECTION : value;
}

}  // namespace

void start_gamepads() {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) return;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "talmorix: no gamepads: %s\n", SDL_GetError());
  }
}

Gamepads::~Gamepads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
}

void Gamepads::let_go() {
  for (auto& [id, pad] : pads_) pad.state = PadState{};
  last_ = PadState{};
}

bool Gamepads::handle(const SDL_Event& event, MouseAdapter& adapter, PadKeys& keys) {
  SDL_JoystickID id = 0;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // `which` is the device's index here, and the instance's from then on.
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (controller == nullptr) {
        std::fprintf(stderr, "talmorix: a gamepad cannot be opened: %s\n", SDL_GetError());
        return true;
      }
      id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (pads_.count(id) != 0) {
        SDL_GameControllerClose(controller);  // added twice: at the start and as an event
      } else {
        pads_[id] = Pad{controller, PadState{}};
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      // What it held was let go before: SDL centres a pad's axes and lets go of its buttons,
      // each with its event, as the pad goes.
      auto pad = pads_.find(event.cdevice.which);
      if (pad == pads_.end()) return true;
      SDL_GameControllerClose(pad->second.controller);
      pads_.erase(pad);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: id = event.caxis.which; break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: id = event.cbutton.which; break;
    default: return false;
  }
  auto found = pads_.find(id);
  if (found == pads_.end()) return true;
  PadState& state = found->second.state;
  if (event.type == SDL_CONTROLLERAXISMOTION) {
    if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
      state.stick_x = deflection(event.caxis.value);
    if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
      state.stick_y = deflection(event.caxis.value);
  } else {
    bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
    switch (event.cbutton.button) {
      case SDL_CONTROLLER_BUTTON_DPAD_UP: state.up = down; break;
      case SDL_CONTROLLER_BUTTON_DPAD_DOWN: state.down = down; break;
      case SDL_CONTROLLER_BUTTON_DPAD_LEFT: state.left = down; break;
      case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: state.right = down; break;
      case SDL_CONTROLLER_BUTTON_A: state.a = down; break;
      case SDL_CONTROLLER_BUTTON_B: state.b = down; break;
      case SDL_CONTROLLER_BUTTON_START: state.start = down; break;
      default: return true;
    }
  }
  keys = apply_pad(state, last_, adapter);
  return true;
}

#endif  // TALMORIX_HAVE_SDL
