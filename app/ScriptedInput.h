#pragma once
// Input for headless runs: a list of timed items turned into the window events a player
// would cause, handed to the input before the poll of their tick.
//
// Items are separated by ';' or blanks, each "KIND:ARGUMENT@TICK" (ticks count from 1):
//   click:X,Y  rclick:X,Y  the left or right button pressed at X,Y and released a tick later
//   move:X,Y                the pointer moved to X,Y (picture pixels)
//   key:NAME                the key pressed, released a tick later; "Ctrl+S" holds modifiers
//   down:NAME  up:NAME      a key held down or let go
//   wheel:N                 the wheel turned N notches (negative: towards the user)
// NAME is a letter, a digit, F1..F24, a key name (Enter, Esc, Space, Tab, Backspace,
// Shift, Ctrl, Alt, Left, Up, Right, Down, PageUp, PageDown, Home, End, Insert, Delete and
// the sided LShift .. RAlt) or a virtual-key number of two or more digits or in 0x
// hexadecimal. Input is muted for the first 150 ms of a run, as after every reset.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Window.h"

namespace kel {

class TInput;

class ScriptedInput {
 public:
  struct Item {
    int tick;
    platform::Event event;
  };

  // nullopt, with the bad item in `error`, when an item cannot be read.
  static std::optional<ScriptedInput> Parse(std::string_view list, std::string* error = nullptr);
  // The virtual-key number of a key name; 0 when unknown.
  static uint16_t KeyNumber(std::string_view name);

  // Hands the items due by this tick to the input, in order. A key or button changes only
  // once the input has been polled since its last change, so that a script frame sees every
  // press and every release even when frames skip their poll; the items behind such a change
  // wait with it.
  void Feed(int tick, TInput& input);
  // The items due by this tick, in order, to any taker (the window's events while a dialog is
  // open: the dialog reads every event as it comes, so nothing is held).
  void Feed(int tick, const std::function<void(const platform::Event&)>& to);
  // Where a `close` item's close request goes (the window's events); none: it is dropped.
  void SetWindowSink(std::function<void(const platform::Event&)> sink) { windowSink_ = std::move(sink); }
  // Items are left to play.
  bool Pending() const { return next_ < items_.size(); }
  const std::vector<Item>& Items() const { return items_; }

 private:
  std::vector<Item> items_;  // in tick order, list order within a tick
  size_t next_ = 0;
  std::map<uint16_t, uint64_t> changedAtPoll_;
  std::function<void(const platform::Event&)> windowSink_;  // key or button: the poll count at its last change
};

}  // namespace kel
