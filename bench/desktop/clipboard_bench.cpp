// The clipboard beside its peers: sanitising a 4 MiB pasted page (aim:
// within half of libxml2's htmlReadMemory of it), and large transfers on a
// private X server, our side against xclip on both sides (aim: within 1.2
// times): `xclip -o` of 3 MiB from our owner and from an xclip owner, and
// our read of 2 MB from an xclip owner against `xclip -o` of it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libxml/HTMLparser.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tarn/clipboard/html.h"
#include "tarn/clipboard/worker.h"
#include "testing/command_run.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

// Passed on to posix_spawnp, so that xclip starts with the DISPLAY that Server has set.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// A page of paragraphs, links, styles and the odd script, 4 MiB long.
const std::string& pasted_page() {
  // Built on the first call and kept, so both parsers read the same bytes; each benchmark calls
  // this before its loop, which leaves the building out of the timing.
  static const std::string page = [] {
    std::string p = "<html><head><style>p { color: #333 }</style></head><body>";
    // The 512 bytes held back are more than one row, a script and the closing tags take together,
    // so the finished page ends just under 4 MiB.
    for (int i = 0; p.size() < 4 * 1024 * 1024 - 512; ++i) {
      p += "<p class=\"row\" style=\"margin: 2px\" onclick=\"go(" + std::to_string(i) + ")\">Row " +
           std::to_string(i) + " with <a href=\"https://example.com/" + std::to_string(i) +
           "\">a link</a> &amp; <b>bold</b> text</p>\n";
      if (i % 50 == 0) p += "<script>track(" + std::to_string(i) + ")</script>";
    }
    return p + "</body></html>";
  }();
  return page;
}

void BM_SanitizePastedPage(benchmark::State& state) {
  const std::string& page = pasted_page();
  for (auto _ : state) {
    std::string out = tarn::clipboard_html::sanitize_pasted_html(page);
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput counts the bytes read, not the sanitised output, so it compares directly with
  // libxml2's figure.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_SanitizePastedPage)->Unit(benchmark::kMillisecond);

void BM_LibxmlHtmlReadMemory(benchmark::State& state) {
  const std::string& page = pasted_page();
  for (auto _ : state) {
    // The flags keep libxml2 from reporting parse errors and from using the network, neither of
    // which belongs in the timing.
    htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "utf-8",
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    // The tree is released inside the timed loop, as the sanitiser's output string is; without
    // this each round would leak a whole document.
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_LibxmlHtmlReadMemory)->Unit(benchmark::kMillisecond);

// Gives exactly the size asked for, since callers compare byte counts: whole lines are added until
// the size is reached, then the tail is cut. For 30 bytes, two lines of 23 make 46, and the resize
// drops 16.
std::string text_of_size(std::size_t size) {
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; text.size() < size; ++i)
    text += "line " + std::to_string(i) + " of a large copy\n";
  text.resize(size);
  return text;
}

// A private X server with DISPLAY pointing at it, for one benchmark.
struct Server {
  // A failed start leaves `server` null and DISPLAY as it was; each benchmark tests `server`
  // before going on.
  Server() {
    auto made = testing::Xvfb::start();
    if (made) {
      server = std::move(*made);
      display.emplace("DISPLAY", server->display());
    }
  }
  std::unique_ptr<testing::Xvfb> server;
  // Declared after `server` so that it is destroyed first, while the server still exists.
  std::optional<testing::ScopedEnv> display;
};

// `xclip -quiet -i` owning the file's bytes, stopped by its process id.
struct XclipOwner {
  // Returns as soon as the process is spawned, which may be before xclip owns the selection;
  // callers therefore poll until the text can be read back.
  explicit XclipOwner(const std::filesystem::path& file) {
    // `-quiet` keeps xclip in the foreground. Otherwise it would fork and the parent exit, and
    // `pid` would not be the process that holds the selection.
    std::string args[] = {"xclip", "-quiet", "-i", "-selection", "clipboard", file.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pid is unspecified after a failed spawn, so it is set back to -1 for the destructor to
    // see.
    if (posix_spawnp(&pid, "xclip", &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~XclipOwner() {
    // This check matters: kill with -1 would signal every process the user may signal, and with 0
    // the benchmark's own process group.
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid_t pid = -1;
};

// Counts the bytes of one complete paste. The time includes starting the processes, equally for
// both kinds of owner; a paste cut off after 10 seconds gives a short count.
std::size_t xclip_out_size() {
  return testing::run_command("timeout 10 xclip -o -selection clipboard 2>/dev/null").out.size();
}

void BM_XclipOutFromOurOwner(benchmark::State& state) {
  Server x;
  if (!x.server) return state.SkipWithError("no X server");
  // Comes after Server, so that DISPLAY already names the private server when the worker starts.
  std::unique_ptr<tarn::ClipboardWorker> worker = tarn::start_clipboard_worker();
  tarn::ClipboardContent content;
  content.text = text_of_size(3 * 1024 * 1024);
  (void)tarn::send_clipboard_job(*worker, tarn::clipboard::job::Write{std::move(content), {}});
  (void)testing::wait_until([] { return xclip_out_size() == 3 * 1024 * 1024; }, 10s);
  for (auto _ : state)
    benchmark::DoNotOptimize(xclip_out_size());
  (void)tarn::send_clipboard_job(*worker, tarn::clipboard::job::Shutdown{});
  // The join waits for the thread to end, so the Shutdown job has to be sent first.
  worker->running->thread.join();
}
BENCHMARK(BM_XclipOutFromOurOwner)->Unit(benchmark::kMillisecond);

void xclip_out_from_xclip(benchmark::State& state, std::size_t size) {
  Server x;
  if (!x.server) return state.SkipWithError("no X server");
  testing::TempFolder folder;
  const std::filesystem::path file = folder.path() / "text";
  // The temporary stream closes at the end of this statement, so the file is complete before xclip
  // opens it.
  std::ofstream(file, std::ios::binary) << text_of_size(size);
  // Declared last, so xclip is killed before the folder and the X server go away.
  XclipOwner owner(file);
  (void)testing::wait_until([&] { return xclip_out_size() == size; }, 10s);
  for (auto _ : state)
    benchmark::DoNotOptimize(xclip_out_size());
}

void BM_XclipOutFromXclip3MiB(benchmark::State& state) {
  xclip_out_from_xclip(state, 3 * 1024 * 1024);
}
BENCHMARK(BM_XclipOutFromXclip3MiB)->Unit(benchmark::kMillisecond);

// The peer of our own 2 MB read below; the 3 MiB run above is the peer of our owner.
void BM_XclipOutFromXclip2MB(benchmark::State& state) {
  xclip_out_from_xclip(state, 2'000'000);
}
BENCHMARK(BM_XclipOutFromXclip2MB)->Unit(benchmark::kMillisecond);

void BM_OurReadFromXclip2MB(benchmark::State& state) {
  Server x;
  if (!x.server) return state.SkipWithError("no X server");
  testing::TempFolder folder;
  const std::filesystem::path file = folder.path() / "text";
  std::ofstream(file, std::ios::binary) << text_of_size(2'000'000);
  XclipOwner owner(file);
  (void)testing::wait_until([&] { return xclip_out_size() == 2'000'000; }, 10s);
  std::unique_ptr<tarn::ClipboardWorker> worker = tarn::start_clipboard_worker();
  auto [sender, replies] = base::channel<tarn::PasteReply>();
  for (auto _ : state) {
    (void)tarn::send_clipboard_job(
        *worker, tarn::clipboard::job::Read{sender, tarn::paste_request::ById{1}, {}});
    // Blocks until the worker answers, so an iteration spans the whole transfer, from posting the
    // job to holding the text.
    std::optional<tarn::PasteReply> reply = replies.recv_timeout(10s);
    if (!reply || reply->content.text.size() != 2'000'000)
      return state.SkipWithError("the read came back short");
  }
  (void)tarn::send_clipboard_job(*worker, tarn::clipboard::job::Shutdown{});
  worker->running->thread.join();
}
BENCHMARK(BM_OurReadFromXclip2MB)->Unit(benchmark::kMillisecond);

}  // namespace
