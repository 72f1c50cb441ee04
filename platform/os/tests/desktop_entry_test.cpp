/*
 * Checks both directions of the desktop entry format: reading Exec and Icon from the main group,
 * taking the program out of an Exec line, and writing a path so that it reads back unchanged. Two
 * layers of escaping are involved, the file's string escapes and the quoting of an Exec argument,
 * and they must be undone in the reverse order of writing.
 */
#include "platform/os/desktop_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace os {
namespace {

// An empty exec or icon is expected both for a key that is absent and for one without a value.
struct EntryCase {
  std::string_view what;
  std::string_view text;
  std::string_view exec;
  std::string_view icon;
};

TEST(DesktopEntry, ReadsTheProgramAndIconOfTheMainGroup) {
  const EntryCase cases[] = {
      {"plain", "[Desktop Entry]\nName=Tool\nExec=tool %U\nIcon=tool\n", "tool %U", "tool"},
      {"spaces around the equals sign", "[Desktop Entry]\nIcon = tool \n", "", "tool"},
      {"CR LF lines", "[Desktop Entry]\r\nExec=tool\r\nIcon=tool\r\n", "tool", "tool"},
      {"string escapes", "[Desktop Entry]\nIcon=/opt/my\\sapp\\\\x.png\n", "",
       "/opt/my app\\x.png"},
      {"localised and commented keys pass", "[Desktop Entry]\nIcon[de]=de\n#Icon=no\nIcon=yes\n",
       "", "yes"},
      {"other groups pass", "[Desktop Action New]\nIcon=action\n[Desktop Entry]\nIcon=main\n", "",
       "main"},
      {"keys before any group pass", "Icon=early\n[Desktop Entry]\n", "", ""},
      {"no line end at the close", "[Desktop Entry]\nIcon=last", "", "last"},
      {"a line without a value", "[Desktop Entry]\nIcon\nExec=\n", "", ""},
  };
  for (const EntryCase& c : cases) {
    const DesktopEntry entry = read_desktop_entry(c.text);
    EXPECT_EQ(entry.exec, c.exec) << c.what;
    EXPECT_EQ(entry.icon, c.icon) << c.what;
  }
}

TEST(DesktopEntry, TheProgramIsTheFirstArgumentUnquoted) {
  // Inside quotes a backslash keeps the next character as it is and %% stands for one percent
  // sign. Without quotes the program ends at the first space, and an unclosed quote takes the rest
  // of the line.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"tool --flag %U", "tool"},
      {"  /usr/bin/tool", "/usr/bin/tool"},
      {R"("/opt/My App/run" --x)", "/opt/My App/run"},
      {R"("/tmp/a\"b\\c\$d\`e" x)", R"(/tmp/a"b\c$d`e)"},
      {"\"/tmp/100%%\"", "/tmp/100%"},
      {"", ""},
      {"\"unclosed quote", "unclosed quote"},
  };
  for (const auto& [command, program] : cases)
    EXPECT_EQ(exec_program(command), program) << command;
}

TEST(DesktopEntry, AnExecLineWrittenHereReadsBackAsThePath) {
  for (std::string_view path :
       {"/usr/bin/morvex", "/home/a b/morvex", "/tmp/quo\"te/$x/`y`/back\\slash/100%",
        "/tmp/new\nline\ttab/morvex"}) {
    // Quoting comes first, string escaping second. One backslash in the path needs four in the
    // file: reading the entry leaves two, and exec_program leaves one. A raw line feed in the path
    // would otherwise end the Exec line early.
    const std::string text =
        "[Desktop Entry]\nExec=" + escape_desktop_string(quote_exec_argument(path)) + " --hidden\n";
    EXPECT_EQ(exec_program(read_desktop_entry(text).exec), path) << text;
  }
}

}  // namespace
}  // namespace os
