// Text the recorder hands over outside JSON: reply lines split from its
// socket stream and the lines of its log. Any bytes split into lines, and
// repair and escape stripping always leave valid UTF-8 when given it.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/fatal.h"
#include "platform/os/fd.h"
#include "platform/os/line_reader.h"
#include "src/daemon_dirs.h"
#include "base/utf8.h"

namespace {

void split_as_a_reply_stream(std::string_view bytes) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) return;
  os::Fd reader_end(fds[0]);
  {
    os::Fd writer_end(fds[1]);
    if (::write(writer_end.get(), bytes.data(), bytes.size()) !=
        static_cast<ssize_t>(bytes.size())) {
      return;
    }
  }
  os::LineReader reader(reader_end.get(), 4096);
  std::size_t consumed = 0;
  while (true) {
    os::LineRead read = reader.read_line(std::chrono::steady_clock::now());
    if (read.end != os::LineEnd::Line) break;
    if (read.line.find('\n') != std::string::npos) base::fatal("a line kept its line feed");
    consumed += read.line.size();
    if (consumed > bytes.size()) base::fatal("lines hold more than was sent");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size <= 64 * 1024) split_as_a_reply_stream(text);

  std::string repaired = base::utf8_lossy(text);
  if (!base::is_valid_utf8(repaired)) base::fatal("repaired text is not UTF-8");
  if (base::is_valid_utf8(text) && repaired != text) base::fatal("valid text was changed");

  std::string stripped = morvex::strip_ansi_escapes(repaired);
  if (stripped.find('\x1b') != std::string::npos) base::fatal("an escape survived");
  if (!base::is_valid_utf8(stripped)) base::fatal("stripping broke UTF-8");
  return 0;
}
