#pragma once

namespace tarn {

struct CommitRecord;
struct HandlerCx;
struct InputRecord;

// Whether the next frame has work: queued input, a commit or relayout
// asked for, or lists handlers left pending.
[[nodiscard]] bool frame_due(const CommitRecord& commit, const HandlerCx& pending,
                             const InputRecord& input);

}  // namespace tarn
