#pragma once
// Ends the record reads of the calling thread soon after a flag is set (the
// program quits): while a QLXReadStop is in scope, every QLXRecordLines read
// on the thread looks at its flag before each read of the file (128 KB at
// most, a few thousand rows) and fails once it is set. Scopes nest; the
// innermost counts.

#include <atomic>
#include <memory>

class QLXReadStop
{
public:
    using Flag = std::shared_ptr<const std::atomic<bool>>;
    explicit QLXReadStop(Flag flag);
    ~QLXReadStop();
    QLXReadStop(const QLXReadStop &) = delete;
    QLXReadStop &operator=(const QLXReadStop &) = delete;
    // The flag of this thread is set.
    static bool asked();
    // This thread's flag, for the threads that read parts of its file.
    static Flag current();

private:
    Flag m_flag;
    const QLXReadStop *m_outer;
};
