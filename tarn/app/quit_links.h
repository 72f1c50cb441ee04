#pragma once

#include "platform/wsys/proxy.h"

namespace tarn {

// Connects the services that start or watch a quit from other threads
// (the session's end, launches handed over while the program quits) to
// the quit sequence and to the event loop that `sender` posts into. Called
// when the loop first resumes; a later call replaces the links.
void link_quit_services(wsys::Proxy sender);

}  // namespace tarn
