#include "tarn/app/quit_links.h"

#include <memory>
#include <utility>

#include "tarn/app/relaunch.h"
#include "tarn/app/session_end.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host_event.h"
#include "tarn/window/launch_forwarding.h"
#include "tarn/window/quit_sequence.h"

namespace tarn {

void link_quit_services(wsys::Proxy sender) {
  SessionLinks session;
  // The posted quit advances the sequence on the loop's thread, where its
  // steps are carried out; only a called-off end is taken here.
  session.advance_quit = [](SessionEnd event) {
    if (event == SessionEnd::Cancelled) {
      (void)quit_sequence_advance(QuitEvent{.kind = QuitEventKind::Cancelled});
    }
  };
  session.quit_hooks_done = [] {
    const QuitPhase phase = quit_phase();
    return phase.hooks_done || phase.kind == QuitPhaseKind::Exiting ||
           phase.kind == QuitPhaseKind::Ended;
  };
  session.session_hook = [sender = std::move(sender)](SessionEnd event) {
    const QuitCause cause =
        event == SessionEnd::Ends ? QuitCause::SessionEnds : QuitCause::SessionQuery;
    return sender.send(std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::Quit, 0, cause}));
  };
  ensure_session_watch(std::move(session));
  set_launch_links(
      LaunchLinks{quit_phase_is_running, call_launch_waker, relaunch_for_handed_launch});
}

}  // namespace tarn
