#pragma once

#include <chrono>

// Waits for the "tarn-spell" thread to finish what was posted to it. A
// batch it still holds when a test gives its folders back would open a
// dictionary with the machine's configuration, and Enchant writes its word
// lists there: a test ends only once the worker is idle.
namespace testing {

// True once everything posted before the call was checked, false when
// `limit` passed first.
bool drain_spell_worker(std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace testing
