#pragma once

// A runtime given a memory clipboard serves its handlers' clipboard
// requests at once, in the order the window host keeps: clear, write, then
// the reads by id, whose replies join the input queue directly.

namespace tarn {

class Runtime;

void service_memory_requests(Runtime& runtime);

}  // namespace tarn
