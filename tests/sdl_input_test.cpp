// The SDL back end's keys and pads, in a window of SDL's dummy driver: a
// pad is SDL's virtual joystick, plugged in while the library runs, and
// keyboard presses are pushed as the events SDL makes of real ones.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "platform/platform.h"

namespace {

constexpr int kEsc = 0x01;
constexpr int kZ = 0x2C;
constexpr int kRightShift = 0x36;
constexpr int kSpace = 0x39;
constexpr int kUp = 0xC8;
constexpr int kLeft = 0xCB;
constexpr int kRight = 0xCD;
constexpr int kDown = 0xD0;

// The key codes ReadKeyboard holds now, as "0x2C 0x39"; "" for none.
std::string HeldKeys() {
  char keys[256] = {};
  EXPECT_EQ(ReadKeyboard(keys), 0);
  std::string held;
  for (int code = 0; code < 256; ++code) {
    if (keys[code] == 0) continue;
    char name[8];
    SDL_snprintf(name, sizeof name, "0x%02X", code);
    held += (held.empty() ? "" : " ") + std::string(name);
  }
  return held;
}

std::string Hex(int code) {
  char name[8];
  SDL_snprintf(name, sizeof name, "0x%02X", code);
  return name;
}

// What a press or release on a real keyboard makes: the event SDL pumps.
void PushKey(SDL_Scancode scancode, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  SDL_PushEvent(&event);
}

class SdlInput : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The dummy driver's window shows nothing, and its start leaves no leaks
    // behind (the offscreen driver's EGL does).
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // The dummy window never has the keyboard focus a desktop gives the
    // game's window, and SDL drops pad input meant for a window in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A title of its own, with the process id: the single-instance claim never
    // meets a running game, nor the other cases that CTest runs beside this one.
    static char title[64];
    SDL_snprintf(title, sizeof title, "VARDOMINE input test %d", static_cast<int>(getpid()));
    SetWindowTitle(title);
    ASSERT_EQ(InitLibrary(), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { EndLibrary(); }

  void SetUp() override {
    // Whatever the last case left marked is read away.
    HeldKeys();
    for (int code = 1; code < 256; ++code) IsKeyDown(code);
  }
  void TearDown() override {
    if (pad_ != nullptr) Unplug();
  }

  // A pad with every button and axis of the game controller API, numbered as
  // SDL numbers them, so button b of the joystick is the controller's button b.
  void PlugIn() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index)) << "the virtual pad has no controller mapping";
    pad_ = SDL_JoystickOpen(index);
    ASSERT_NE(pad_, nullptr) << SDL_GetError();
    // The pad's arrival is handled as the game handles its events.
    EXPECT_EQ(PumpMessages(), 0);
  }

  void Unplug() {
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad_);
    SDL_JoystickClose(pad_);
    pad_ = nullptr;
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id) {
        EXPECT_EQ(SDL_JoystickDetachVirtual(index), 0);
      }
    }
    EXPECT_EQ(PumpMessages(), 0);
  }

  // Takes effect as the pads are next read, in ReadKeyboard.
  void SetButton(SDL_GameControllerButton button, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, button, down ? 1 : 0), 0);
  }
  void SetAxis(SDL_GameControllerAxis axis, Sint16 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, axis, value), 0);
  }

  // A real pad's reports queue up in the system between two reads, and the
  // next read takes them all in turn; a virtual pad keeps only its state. So
  // a press that comes and goes between two reads is read here while it lasts.
  static void PadReportsQueued() { SDL_JoystickUpdate(); }

  SDL_Joystick* pad_ = nullptr;
};

TEST_F(SdlInput, APadPluggedInWhileRunningHoldsSpaceWithStartForBothReaders) {
  ASSERT_NO_FATAL_FAILURE(PlugIn());
  EXPECT_EQ(HeldKeys(), "");
  SetButton(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(HeldKeys(), "0x39");
  EXPECT_EQ(IsKeyDown(kSpace), 1);
  // Held across reads, it stays held for both, as a key does.
  EXPECT_EQ(HeldKeys(), "0x39");
  EXPECT_EQ(IsKeyDown(kSpace), 1);
  SetButton(SDL_CONTROLLER_BUTTON_START, false);
  EXPECT_EQ(HeldKeys(), "");
  EXPECT_EQ(IsKeyDown(kSpace), 0);
}

struct PadCase {
  const char* name;
  bool isButton;
  int control;  // an SDL_GameControllerButton or SDL_GameControllerAxis
  Sint16 value;
  int key;  // 0: none
};

const PadCase kPadCases[] = {
    {"dpad_up", true, SDL_CONTROLLER_BUTTON_DPAD_UP, 1, kUp},
    {"dpad_down", true, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1, kDown},
    {"dpad_left", true, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, kLeft},
    {"dpad_right", true, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1, kRight},
    {"south_button", true, SDL_CONTROLLER_BUTTON_A, 1, kZ},
    {"start", true, SDL_CONTROLLER_BUTTON_START, 1, kSpace},
    {"back", true, SDL_CONTROLLER_BUTTON_BACK, 1, kEsc},
    {"right_shoulder", true, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1, kRightShift},
    {"east_button_does_nothing", true, SDL_CONTROLLER_BUTTON_B, 1, 0},
    {"stick_left", false, SDL_CONTROLLER_AXIS_LEFTX, -32768, kLeft},
    {"stick_right", false, SDL_CONTROLLER_AXIS_LEFTX, 32767, kRight},
    {"stick_up", false, SDL_CONTROLLER_AXIS_LEFTY, -32768, kUp},
    {"stick_down", false, SDL_CONTROLLER_AXIS_LEFTY, 32767, kDown},
    {"stick_just_past_half_way_left", false, SDL_CONTROLLER_AXIS_LEFTX, -16384, kLeft},
    {"stick_short_of_half_way_left", false, SDL_CONTROLLER_AXIS_LEFTX, -16383, 0},
    {"stick_short_of_half_way_down", false, SDL_CONTROLLER_AXIS_LEFTY, 16383, 0},
    {"right_stick_does_nothing", false, SDL_CONTROLLER_AXIS_RIGHTX, -32768, 0},
};

TEST_F(SdlInput, EachButtonAndStickDirectionHoldsItsKeyAndNoOther) {
  ASSERT_NO_FATAL_FAILURE(PlugIn());
  for (const PadCase& c : kPadCases) {
    SCOPED_TRACE(c.name);
    const std::string expected = c.key == 0 ? "" : Hex(c.key);
    if (c.isButton) {
      SetButton(static_cast<SDL_GameControllerButton>(c.control), true);
    } else {
      SetAxis(static_cast<SDL_GameControllerAxis>(c.control), c.value);
    }
    // Twice: a press counts once by itself, a held control on every read.
    for (int read = 0; read < 2; ++read) {
      EXPECT_EQ(HeldKeys(), expected) << "read " << read;
      if (c.key != 0) {
        EXPECT_EQ(IsKeyDown(c.key), 1) << "read " << read;
      }
    }
    if (c.isButton) {
      SetButton(static_cast<SDL_GameControllerButton>(c.control), false);
    } else {
      SetAxis(static_cast<SDL_GameControllerAxis>(c.control), 0);
    }
    EXPECT_EQ(HeldKeys(), "");
    if (c.key != 0) {
      EXPECT_EQ(IsKeyDown(c.key), 0);
    }
  }
}

// More times than the back end has places for pads: an unplugged pad leaves its place free.
TEST_F(SdlInput, APadPluggedInAgainAndAgainWorksEachTime) {
  for (int plug = 0; plug < 12; ++plug) {
    SCOPED_TRACE("plug " + std::to_string(plug));
    ASSERT_NO_FATAL_FAILURE(PlugIn());
    SetButton(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_EQ(HeldKeys(), "0x39");
    EXPECT_EQ(IsKeyDown(kSpace), 1);
    Unplug();
  }
}

TEST_F(SdlInput, UnpluggingAPadReleasesWhatItHeld) {
  ASSERT_NO_FATAL_FAILURE(PlugIn());
  SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  SetButton(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(HeldKeys(), "0x2C 0xCB");
  EXPECT_EQ(IsKeyDown(kLeft), 1);
  EXPECT_EQ(IsKeyDown(kZ), 1);
  Unplug();
  EXPECT_EQ(HeldKeys(), "");
  EXPECT_EQ(IsKeyDown(kLeft), 0);
  EXPECT_EQ(IsKeyDown(kZ), 0);
}

// A press that goes down and up between two reads counts as held for the
// next read of each reader, once, whichever reader reads first.
struct TapCase {
  const char* name;
  bool askFirst;  // IsKeyDown before ReadKeyboard
};
const TapCase kTapOrders[] = {{"read_then_ask", false}, {"ask_then_read", true}};

// Reads both readers, in the case's order: what ReadKeyboard held, and IsKeyDown(key).
std::pair<std::string, int> ReadBoth(const TapCase& c, int key) {
  std::pair<std::string, int> seen;
  if (c.askFirst) seen.second = IsKeyDown(key);
  seen.first = HeldKeys();
  if (!c.askFirst) seen.second = IsKeyDown(key);
  return seen;
}

TEST_F(SdlInput, AQuickPressOfTheSouthButtonBetweenReadsCountsOnceForEachReader) {
  ASSERT_NO_FATAL_FAILURE(PlugIn());
  for (const TapCase& c : kTapOrders) {
    SCOPED_TRACE(c.name);
    SetButton(SDL_CONTROLLER_BUTTON_A, true);
    PadReportsQueued();
    SetButton(SDL_CONTROLLER_BUTTON_A, false);
    PadReportsQueued();
    EXPECT_EQ(ReadBoth(c, kZ), std::make_pair(std::string("0x2C"), 1));
    EXPECT_EQ(ReadBoth(c, kZ), std::make_pair(std::string(""), 0));
  }
}

TEST_F(SdlInput, AQuickLeanOfTheStickBetweenReadsCountsOnceAndALeanHeldOverReadsNoLonger) {
  ASSERT_NO_FATAL_FAILURE(PlugIn());
  const TapCase& c = kTapOrders[0];
  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  PadReportsQueued();
  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  PadReportsQueued();
  EXPECT_EQ(ReadBoth(c, kLeft), std::make_pair(std::string("0xCB"), 1));
  EXPECT_EQ(ReadBoth(c, kLeft), std::make_pair(std::string(""), 0));

  // Moving on past the dead zone is no new press: let go between reads, the
  // stick is released at the next.
  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
  EXPECT_EQ(ReadBoth(c, kLeft), std::make_pair(std::string("0xCB"), 1));
  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  PadReportsQueued();
  SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  PadReportsQueued();
  EXPECT_EQ(ReadBoth(c, kLeft), std::make_pair(std::string(""), 0));
}

TEST_F(SdlInput, AKeyPressedAndReleasedBetweenReadsCountsOnceForEachReader) {
  for (const TapCase& c : kTapOrders) {
    SCOPED_TRACE(c.name);
    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(ReadBoth(c, kSpace), std::make_pair(std::string("0x39"), 1));
    EXPECT_EQ(ReadBoth(c, kSpace), std::make_pair(std::string(""), 0));
  }
}

TEST_F(SdlInput, ARepeatOfAKeyIsNoNewPress) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = 1;
  event.key.keysym.scancode = SDL_SCANCODE_Z;
  SDL_PushEvent(&event);
  EXPECT_EQ(HeldKeys(), "");
  EXPECT_EQ(IsKeyDown(kZ), 0);
}

// ---- Fullscreen --------------------------------------------------------------

bool IsFullscreen() {
  return (SDL_GetWindowFlags(static_cast<SDL_Window*>(GetWindowHandle())) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// A press of the key as SDL makes it; repeat 1 for what a held key goes on sending.
void PushKeyDown(SDL_Keycode key, Uint16 modifiers, Uint8 repeat) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  event.key.keysym.mod = modifiers;
  SDL_PushEvent(&event);
}

TEST_F(SdlInput, F11AndAltEnterSwitchFullscreenOnTheirPressAndNotOnTheirRepeats) {
  struct Press {
    const char* name;
    SDL_Keycode key;
    Uint16 modifiers;
  };
  const Press presses[] = {{"F11", SDLK_F11, KMOD_NONE}, {"Alt+Enter", SDLK_RETURN, KMOD_LALT}};
  for (const Press& p : presses) {
    SCOPED_TRACE(p.name);
    ASSERT_FALSE(IsFullscreen());
    PushKeyDown(p.key, p.modifiers, 0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_TRUE(IsFullscreen()) << "the press";
    // Held on: a repeat leaves the screen as it is.
    PushKeyDown(p.key, p.modifiers, 1);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_TRUE(IsFullscreen()) << "a repeat";
    PushKeyDown(p.key, p.modifiers, 0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_FALSE(IsFullscreen()) << "the next press";
  }
  // Enter alone is a key of the game's, no switch.
  PushKeyDown(SDLK_RETURN, KMOD_NONE, 0);
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_FALSE(IsFullscreen());
}

// ---- Standing still ----------------------------------------------------------

void PushWindowEvent(Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(GetWindowHandle()));
  SDL_PushEvent(&event);
}

// The window leaves the player, and comes back a moment later from another
// thread: PumpMessages, the end of the frame, returns only after it is back.
TEST_F(SdlInput, PumpMessagesReturnsOnlyOnceTheWindowIsActiveAgain) {
  struct Case {
    const char* name;
    Uint8 leaves;
    Uint8 comesBack;
  };
  const Case cases[] = {{"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
                        {"minimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PushWindowEvent(c.leaves);
    std::atomic<bool> back{false};
    std::thread player([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      back = true;
      PushWindowEvent(c.comesBack);
    });
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_TRUE(back) << "PumpMessages returned while the window was inactive";
    player.join();
    EXPECT_EQ(PumpMessages(), 0) << "active again, it waits no more";
  }
}

}  // namespace
