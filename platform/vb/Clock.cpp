/*
 * Keeps one clock state and one event pump for the whole program. Every reading goes through Now,
 * which returns either the fixed time or the real time plus the offset, so the functions in clock
 * affect Date, Time and Timer alike. The count behind InDoEvents is kept per thread, whereas the
 * pump is shared.
 */
#include "platform/vb/Clock.h"

#include <QCoreApplication>

namespace vb {

namespace {

struct ClockState {
    bool fixed = false;
    QDateTime fixedAt;
    qint64 offset = 0;
};

ClockState &state()
{
    static ClockState s;
    return s;
}

EventPump &pump()
{
    static EventPump p;
    return p;
}

} // namespace

QDateTime Now()
{
    const ClockState &s = state();
    if (s.fixed)
        return s.fixedAt;
    return QDateTime::currentDateTime().addMSecs(s.offset);
}

// Date and Time each read the clock anew, so a pair of calls can straddle midnight; take both
// parts from one Now when they must agree.
QDate Date()
{
    return Now().date();
}

QTime Time()
{
    return Now().time();
}

double Timer()
{
    return Now().time().msecsSinceStartOfDay() / 1000.0;
}

namespace clock {

void SetFixed(const QDateTime &when)
{
    state().fixed = true;
    state().fixedAt = when;
}

void SetOffset(qint64 msecs)
{
    state().fixed = false;
    state().offset = msecs;
}

void Advance(qint64 msecs)
{
    ClockState &s = state();
    if (s.fixed)
        s.fixedAt = s.fixedAt.addMSecs(msecs);
    else
        s.offset += msecs;
}

void Reset()
{
    state() = ClockState{};
}

bool IsFixed()
{
    return state().fixed;
}

} // namespace clock

namespace {
thread_local int doEventsDepth = 0;
}

void DoEvents()
{
    // Counted so that work the events start can tell it runs between two
    // statements of the code that pumps.
    ++doEventsDepth;
    // The destructor lowers the count even when the pump throws, and nested calls bring it back to
    // 0 only when the outermost ends.
    struct Leave {
        ~Leave() { --doEventsDepth; }
    } leave;
    if (pump())
        pump()();
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool InDoEvents()
{
    return doEventsDepth > 0;
}

EventPump SetEventPump(EventPump p)
{
    EventPump previous = std::move(pump());
    pump() = std::move(p);
    return previous;
}

} // namespace vb
