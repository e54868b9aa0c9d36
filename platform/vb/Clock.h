#pragma once
// The one clock of the program (Now, Date, Time, Timer) and the one event
// pump (DoEvents). Tests set the clock to a fixed time or shift it, and
// replace the pump to count or drive what a busy loop would let happen.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <functional>

namespace vb {

QDateTime Now();
QDate Date();
QTime Time();
// Seconds since midnight, with fractions.
double Timer();

namespace clock {
// Every reading gives this time (until Advance, Reset or another Set).
void SetFixed(const QDateTime &when);
// Readings are the real time shifted by this many milliseconds.
void SetOffset(qint64 msecs);
// Moves a fixed clock on, or adds to the offset of a running one.
void Advance(qint64 msecs);
// Back to the real time.
void Reset();
bool IsFixed();
} // namespace clock

// Lets pending events run: QCoreApplication::processEvents in production.
void DoEvents();
// A DoEvents is delivering events on this thread now: whatever they start
// runs inside the code that called it.
bool InDoEvents();
using EventPump = std::function<void()>;
// Replaces the pump (an empty function restores the production pump);
// returns the previous one.
EventPump SetEventPump(EventPump pump);

// Installs a pump for a scope and puts the previous one back.
class ScopedEventPump {
public:
    explicit ScopedEventPump(EventPump pump) : saved_(SetEventPump(std::move(pump))) {}
    ~ScopedEventPump() { SetEventPump(saved_); }
    ScopedEventPump(const ScopedEventPump &) = delete;
    ScopedEventPump &operator=(const ScopedEventPump &) = delete;

private:
    EventPump saved_;
};

} // namespace vb
