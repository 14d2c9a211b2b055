/*
 * Parse splits the list, checks each item, expands it into timed platform events and stable-sorts
 * them by tick. Feed then hands out the due events in that order and advances next_, which both
 * overloads share, so each item is delivered once. The TInput overload holds back a key or button
 * change until the input has polled since that key's previous change, using changedAtPoll_. The
 * function overload hands out everything that is due.
 */
#include "app/ScriptedInput.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/AsciiLower.h"
#include "platform/VirtualKeys.h"
#include "scene/Input.h"

namespace kel {

namespace {

using platform::Event;
using platform::EventKind;

// Caps ticks so that t + 1 for a release still fits in an int.
constexpr int kMaxTick = 100000000;

struct NamedKey {
  std::string_view name;
  uint16_t key;
};
constexpr NamedKey kKeyNames[] = {
    {"enter", vk::Return},   {"return", vk::Return},  {"esc", vk::Escape},      {"escape", vk::Escape},
    {"space", vk::Space},    {"tab", vk::Tab},        {"backspace", vk::Back},  {"back", vk::Back},
    {"shift", vk::LShift},   {"ctrl", vk::LControl},  {"control", vk::LControl}, {"alt", vk::LMenu},
    {"lshift", vk::LShift},  {"rshift", vk::RShift},  {"lctrl", vk::LControl},  {"rctrl", vk::RControl},
    {"lalt", vk::LMenu},     {"ralt", vk::RMenu},     {"left", vk::Left},       {"up", vk::Up},
    {"right", vk::Right},    {"down", vk::Down},      {"pageup", vk::Prior},    {"pagedown", vk::Next},
    {"home", vk::Home},      {"end", vk::End},        {"insert", vk::Insert},   {"delete", vk::Delete},
};

// Accepts a "0x" prefix only when at least one character follows, plus one leading '+', and the
// whole text must be consumed. For example, "0x1B" gives 27 and "12a" fails because parsing stops
// before the end.
bool ParseNumber(std::string_view text, long min, long max, long& out) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  const char* first = text.data();
  if (!text.empty() && text[0] == '+') ++first;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, out, base);
  return ec == std::errc() && end == last && first != last && out >= min && out <= max;
}

// For example, "10,-4" gives x = 10 and y = -4. Each coordinate must lie within ±100000.
bool ParsePoint(std::string_view text, int& x, int& y) {
  const size_t comma = text.find(',');
  long a = 0, b = 0;
  if (comma == std::string_view::npos || !ParseNumber(text.substr(0, comma), -100000, 100000, a) ||
      !ParseNumber(text.substr(comma + 1), -100000, 100000, b))
    return false;
  x = static_cast<int>(a);
  y = static_cast<int>(b);
  return true;
}

Event KeyEvent(uint16_t key, bool down) {
  Event e;
  e.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
  e.key = key;
  return e;
}

// "Ctrl+Shift+S": every part a key, the last one the key itself.
bool ParseChord(std::string_view text, std::vector<uint16_t>& keys) {
  while (true) {
    // Keys are kept in the order written, so "Ctrl+Shift+S" gives LControl, LShift, 'S'. An empty
    // part, as in "Ctrl+", looks up key 0 and fails.
    const size_t plus = text.find('+', 1);
    const uint16_t key = ScriptedInput::KeyNumber(text.substr(0, plus));
    if (key == 0) return false;
    keys.push_back(key);
    if (plus == std::string_view::npos) return true;
    text.remove_prefix(plus + 1);
  }
}

}  // namespace

// A single digit maps to its character code, so "5" gives 0x35. Longer digit strings parse as
// numbers from 1 to 255, so "13" gives 13 and "0x1B" gives 27.
uint16_t ScriptedInput::KeyNumber(std::string_view name) {
  if (name.empty()) return 0;
  if (std::isdigit(static_cast<unsigned char>(name[0]))) {
    long n = 0;
    if (name.size() == 1) return static_cast<uint16_t>(name[0]);  // the digit keys
    return ParseNumber(name, 1, 255, n) ? static_cast<uint16_t>(n) : 0;
  }
  const std::string lower = platform::AsciiLower(name);
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') return static_cast<uint16_t>(lower[0] - 'a' + 'A');
  // "F5" gives vk::F1 + 4. "F" alone and "F25" fall through to the name table and end as 0.
  if (lower.size() >= 2 && lower[0] == 'f') {
    long n = 0;
    if (ParseNumber(std::string_view(lower).substr(1), 1, 24, n)) return static_cast<uint16_t>(vk::F1 + n - 1);
  }
  for (const NamedKey& k : kKeyNames)
    if (k.name == lower) return k.key;
  return 0;
}

std::optional<ScriptedInput> ScriptedInput::Parse(std::string_view list, std::string* error) {
  ScriptedInput out;
  size_t pos = 0;
  while (pos < list.size()) {
    // Runs of separators give empty items, which are skipped.
    const size_t end = std::min(list.find_first_of("; \t\n", pos), list.size());
    const std::string_view item = list.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    auto fail = [&]() -> std::optional<ScriptedInput> {
      if (error) *error = std::string(item);
      return std::nullopt;
    };
    // rfind makes the tick the text after the last '@'.
    const size_t at = item.rfind('@');
    // `close@TICK` alone takes no argument.
    const size_t colon = item.substr(0, at) == "close" ? at : item.find(':');
    long tick = 0;
    if (colon == std::string_view::npos || at == std::string_view::npos || at < colon ||
        !ParseNumber(item.substr(at + 1), 1, kMaxTick, tick))
      return fail();
    const std::string kind = platform::AsciiLower(item.substr(0, colon));
    const std::string_view argument = colon == at ? std::string_view() : item.substr(colon + 1, at - colon - 1);
    const int t = static_cast<int>(tick);
    auto add = [&](int when, Event e) { out.items_.push_back({when, e}); };
    // click and rclick: the move and the press land on tick t and the release on t + 1. Button 1
    // is left and 2 is right.
    if (kind == "click" || kind == "rclick" || kind == "move") {
      Event e;
      if (!ParsePoint(argument, e.x, e.y)) return fail();
      e.kind = EventKind::MouseMove;
      add(t, e);
      if (kind != "move") {
        e.key = kind == "click" ? 1 : 2;
        e.kind = EventKind::MouseDown;
        add(t, e);
        e.kind = EventKind::MouseUp;
        add(t + 1, e);
      }
    } else if (kind == "key" || kind == "down" || kind == "up") {
      std::vector<uint16_t> keys;
      if (!ParseChord(argument, keys)) return fail();
      // key presses every key at t in written order and releases them at t + 1 in reverse, so
      // modifiers surround the main key. down only presses, and up releases at t.
      if (kind != "up")
        for (uint16_t k : keys) add(t, KeyEvent(k, true));
      if (kind != "down") {
        const int when = kind == "key" ? t + 1 : t;
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) add(when, KeyEvent(*k, false));
      }
    } else if (kind == "close") {
      // The window's close box.
      if (!argument.empty()) return fail();
      Event e;
      e.kind = EventKind::CloseRequest;
      add(t, e);
    } else if (kind == "wheel") {
      long n = 0;
      // A wheel of 0 notches is rejected.
      if (!ParseNumber(argument, -1000, 1000, n) || n == 0)
        return fail();
      Event e;
      e.kind = EventKind::Wheel;
      e.wheel = static_cast<int>(n);
      add(t, e);
    } else {
      return fail();
    }
  }
  // The stable sort keeps list order within a tick, so a click's release at t + 1 follows any
  // items for t + 1 listed before that click.
  std::stable_sort(out.items_.begin(), out.items_.end(), [](const Item& a, const Item& b) { return a.tick < b.tick; });
  return out;
}

// Returns at a held change and leaves next_ on it, so every later item waits too. It resumes on a
// call after the input's poll count has moved.
void ScriptedInput::Feed(int tick, TInput& input) {
  while (next_ < items_.size() && items_[next_].tick <= tick) {
    const Event& event = items_[next_].event;
    // Close requests skip the hold and never reach the input; without a sink they are dropped.
    if (event.kind == EventKind::CloseRequest) {
      if (windowSink_) windowSink_(event);
      ++next_;
      continue;
    }
    const bool change = event.kind == EventKind::KeyDown || event.kind == EventKind::KeyUp ||
                        event.kind == EventKind::MouseDown || event.kind == EventKind::MouseUp;
    if (change) {
      const auto last = changedAtPoll_.find(event.key);
      if (last != changedAtPoll_.end() && last->second == input.PollCount()) return;  // not seen yet
      changedAtPoll_[event.key] = input.PollCount();
    }
    input.HandleEvent(event);
    ++next_;
  }
}

void ScriptedInput::Feed(int tick, const std::function<void(const platform::Event&)>& to) {
  while (next_ < items_.size() && items_[next_].tick <= tick) to(items_[next_++].event);
}

}  // namespace kel
