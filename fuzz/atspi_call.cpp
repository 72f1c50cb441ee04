// A client's calls on the accessibility bridge, after its authentication:
// any path, interface, member and body, answered from a held tree. Every
// call answers or errs; none stops the program.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "platform/atspi/service.h"
#include "platform/os/bus.h"

namespace {

// Builds one window by hand, then answers each input's messages against it over a socket pair.
// Several nodes hold offsets or character tables that do not fit their text. The entry point
// writes a complete sign-in and the input to one end, shuts that direction, and serves the other
// end, passing unhandled messages to answer_call. The tree is static, so it is built once and
// shared by later inputs, while each input gets its own sockets and connection.
atspi::ServiceState held_tree() {
  using atspi::Action;
  using atspi::Node;
  using atspi::Role;
  atspi::ServiceState state;
  state.bus_name = ":1.7";
  state.app_name = "Morvex";
  state.desktop = atspi::ObjectRef{":1.1", "/org/a11y/atspi/accessible/root"};
  atspi::TreeUpdate u;
  Node window;
  window.role = Role::Window;
  window.label = "Morvex";
  window.children = {65536, 131072, 196608, 262144, 327680, 2, 3};
  window.transform = atspi::Affine::scale(1.5);
  window.bounds = atspi::Rect{0, 0, 800, 600};
  Node button;
  button.role = Role::Button;
  button.label = "Settings";
  button.bounds = atspi::Rect{10, 10, 90, 40};
  button.actions.add(Action::Click);
  button.actions.add(Action::Focus);
  button.description = "Opens the settings";
  button.level = 2;
  button.sort_direction = atspi::SortDirection::Descending;
  button.invalid = true;
  button.active_descendant = 196608;
  button.live = atspi::Live::Assertive;
  button.flags.add(atspi::Flag::Busy);
  button.flags.add(atspi::Flag::ReadOnly);
  Node tooltip;
  tooltip.role = Role::Tooltip;
  tooltip.label = "Change how loud the game is";
  tooltip.bounds = atspi::Rect{30, 60, 230, 84};
  Node slider;
  slider.role = Role::Slider;
  slider.label = "Game volume";
  // The value already stands at its maximum, so one step of 5 up would give 105, outside 0 to 100.
  slider.numeric_value = 100;
  slider.min_numeric_value = 0;
  slider.max_numeric_value = 100;
  slider.numeric_value_step = 5;
  slider.bounds = atspi::Rect{10, 50, 200, 70};
  slider.actions.add(Action::SetValue);
  slider.actions.add(Action::Increment);
  slider.children = {131072};  // a cycle a bad update could leave
  // A field whose text «aé😀b» and a right-to-left word are two runs, with
  // a selection; and one whose text is only its value, selected by bytes
  // past its end.
  Node field;
  field.role = Role::TextInput;
  field.value = "aé😀bאב";
  field.bounds = atspi::Rect{10, 80, 200, 100};
  field.children = {196609, 196610};
  field.text_selection = atspi::TextSelection{{196609, 1}, {196610, 9}};
  for (Action a : {Action::SetValue, Action::ReplaceSelectedText, Action::SetTextSelection})
    field.actions.add(a);
  Node ltr;
  ltr.role = Role::TextRun;
  ltr.value = "aé😀b";
  // Byte lengths that add up to the value's 8: a takes 1, é 2, the emoji 4 and b 1. The last
  // position plus its width, 30 + 8, is the 38 the bounds span.
  ltr.char_lengths = {1, 2, 4, 1};
  ltr.char_positions = {0, 8, 16, 30};
  ltr.char_widths = {8, 8, 14, 8};
  ltr.word_starts = {0, 3, 200};
  ltr.bounds = atspi::Rect{10, 80, 48, 100};
  Node rtl;
  rtl.role = Role::TextRun;
  rtl.value = "אב";
  rtl.char_lengths = {2, 2, 9};  // more bytes than the value holds
  // Two positions and two widths stand against three lengths, so an index taken from the lengths
  // can pass their end.
  rtl.char_positions = {0, 9};
  rtl.char_widths = {9, 9};
  rtl.text_direction = atspi::TextDirection::RightToLeft;
  rtl.previous_on_line = 196609;
  rtl.bounds = atspi::Rect{48, 80, 66, 100};
  Node plain;
  plain.role = Role::MultilineTextInput;
  plain.value = "One two. Three\nfour";
  plain.bounds = atspi::Rect{10, 110, 200, 150};
  plain.text_selection = atspi::TextSelection{{262144, 2}, {262144, 9999}};
  for (Action a : {Action::SetValue, Action::ReplaceSelectedText, Action::SetTextSelection})
    plain.actions.add(a);
  Node status;
  status.role = Role::Status;
  // A long field: its value, and pieces for two of its lines, one whose
  // range runs past the value and one cut inside a character.
  Node long_field;
  long_field.role = Role::MultilineTextInput;
  long_field.value = "first line\nsecond é line\nthird";
  long_field.bounds = atspi::Rect{10, 160, 200, 220};
  long_field.children = {327680 + 0x7FFF};
  long_field.text_selection = atspi::TextSelection{{327680, 14}, {327680, 15}};
  for (Action a : {Action::SetValue, Action::ReplaceSelectedText, Action::SetTextSelection})
    long_field.actions.add(a);
  Node lines;
  lines.role = Role::GenericContainer;
  lines.class_name =
      "\x1f"
      "tarn-lines";
  lines.children = {327681, 327682, 327683};
  Node second;
  second.role = Role::GenericContainer;
  second.class_name =
      "\x1f"
      "tarn-line";
  // The second line's bytes in the long field: the first line and its break take 11, this one 15,
  // with é as two. The lengths below add up to the same 15.
  second.author_id = "11:26";
  second.char_lengths = {1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 0};
  second.char_positions = {0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 77, 84, 91, 91};
  second.char_widths = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0};
  second.bounds = atspi::Rect{10, 180, 110, 200};
  // Both copies keep the second line's tables under another range. 26:9000 runs past the value's
  // 31 bytes; 19:20 starts on the second byte of é, which fills 18 and 19.
  Node past = second;
  past.author_id = "26:9000";
  Node cut = second;
  cut.author_id = "19:20";
  u.nodes = {{1, window},      {65536, button},      {131072, slider},
             {196608, field},  {196609, ltr},        {196610, rtl},
             {262144, plain},  {327680, long_field}, {327680 + 0x7FFF, lines},
             {327681, second}, {327682, past},       {327683, cut},
             {2, tooltip},     {3, status}};
  u.tree = atspi::TreeInfo{1, "Tarn", "0.0.1"};
  atspi::ServedWindow served;
  (void)served.tree.apply(std::move(u));
  // Set before served is moved into the map; it drops the request and leaves the tree alone.
  served.on_action = [](atspi::ActionRequest) {};
  state.windows.emplace(1, std::move(served));
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static atspi::ServiceState state = held_tree();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) return 0;
  const std::string uid = fmt::format("{}", getuid());
  std::string hex;
  for (char c : uid)
    hex += fmt::format("{:02x}", static_cast<unsigned char>(c));
  // EXTERNAL takes the user id as the hex of its decimal digits: 1000 becomes 31303030. The
  // leading NUL is built by count because a literal would end there.
  std::string stream = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\nBEGIN\r\n";
  stream.append(reinterpret_cast<const char*>(data), size);
  // Nothing reads yet and the socket does not block, so a stream too large for its buffer is cut
  // short; that input is dropped.
  if (write(pair[1], stream.data(), stream.size()) != static_cast<ssize_t>(stream.size())) {
    close(pair[0]);
    close(pair[1]);
    return 0;
  }
  shutdown(pair[1], SHUT_WR);
  auto connection = os::bus::Connection::serve_peer(pair[0]);
  if (connection) {
    for (int i = 0; i < 64; ++i) {
      auto message = connection->next_unhandled();
      if (!message || !*message) break;
      (void)atspi::answer_call(state, **message);
    }
  }
  // Kept open while calls are answered, so replies still have a peer. The other end went to
  // serve_peer and is not closed here.
  close(pair[1]);
  return 0;
}
