// The desktop services' round trips, each beside its bare peer: a launch
// handed to the running instance (aim: within 5 ms) against a one-byte echo
// over a Unix socket, and a tray icon started and registered with a
// watcher (aim: within 30 ms) against a bare bus connection's Hello.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/os/bus.h"
#include "platform/os/local_socket.h"
#include "tarn/app/single_instance.h"
#include "tarn/tray/tray.h"
#include "testing/fake_watcher.h"
#include "testing/private_bus.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace {

void BM_HandOver(benchmark::State& state) {
  testing::TempFolder runtime;
  // Given back afterwards: the later benchmarks' bus daemons read it.
  testing::ScopedEnv dir("XDG_RUNTIME_DIR", runtime.path().string());
  if (!tarn::single_instance_or_hand_over("bench")) {
    state.SkipWithError("could not become the primary");
    return;
  }
  for (auto _ : state) {
    bool alone = tarn::single_instance_or_hand_over("bench");
    benchmark::DoNotOptimize(alone);
  }
}
BENCHMARK(BM_HandOver)->Unit(benchmark::kMillisecond);

// The peer: connect, one byte there and back, over the same kind of socket.
void BM_UnixSocketEcho(benchmark::State& state) {
  testing::TempFolder folder;
  auto listener = os::LocalListener::bind(folder / "echo", 16);
  if (!listener) {
    state.SkipWithError(listener.error().c_str());
    return;
  }
  std::atomic<bool> stop = false;
  std::thread echo([&] {
    while (!stop) {
      auto client = listener->accept(std::chrono::milliseconds(50));
      if (!client) continue;
      char byte = 0;
      pollfd p{client->fd(), POLLIN, 0};
      ::poll(&p, 1, 1000);
      if (::read(client->fd(), &byte, 1) == 1) (void)client->write_all("A");
    }
  });
  for (auto _ : state) {
    auto stream = os::connect_local(folder / "echo");
    if (!stream) continue;
    (void)stream->write_all("x");
    char answer = 0;
    pollfd p{stream->fd(), POLLIN, 0};
    ::poll(&p, 1, 1000);
    benchmark::DoNotOptimize(::read(stream->fd(), &answer, 1));
  }
  stop = true;
  echo.join();
}
BENCHMARK(BM_UnixSocketEcho)->Unit(benchmark::kMillisecond);

void BM_TraySpawnToRegistered(benchmark::State& state) {
  testing::PrivateBus bus;
  bus.export_as(os::bus::BusKind::Session);
  testing::FakeWatcher watcher(bus);
  for (auto _ : state) {
    auto tray =
        tarn::tray_spawn(tarn::TrayIcon("bench", "Bench", tarn::TrayIconImage{{1, 2, 3, 4}, 1, 1}),
                         [](tarn::TrayEvent) {});
    if (!tray) {
      state.SkipWithError("no tray");
      return;
    }
    state.PauseTiming();
    { auto released = std::move(*tray); }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TraySpawnToRegistered)->Unit(benchmark::kMillisecond);

// The peer: a connection's own start, which ends with the bus's Hello.
void BM_BusHello(benchmark::State& state) {
  testing::PrivateBus bus;
  for (auto _ : state) {
    auto connection = os::bus::Connection::open_address(bus.address());
    benchmark::DoNotOptimize(connection.has_value());
  }
}
BENCHMARK(BM_BusHello)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
