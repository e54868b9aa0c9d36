#include "platform/ado/StatementPump.h"

#include <chrono>

namespace ado {

namespace {

thread_local StatementPump *current = nullptr;
thread_local long long stopped = 0;

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

StatementPump::StatementPump(std::function<bool()> pump, int intervalMs)
    : previous_(current), pump_(std::move(pump)), intervalMs_(intervalMs), next_(nowMs() + intervalMs)
{
    current = this;
}

StatementPump::~StatementPump()
{
    current = previous_;
}

bool PumpRunningStatement()
{
    StatementPump *p = current;
    if (!p || p->inside_ || !p->pump_)
        return false;
    const long long now = nowMs();
    if (now < p->next_)
        return false;
    p->inside_ = true;
    bool stop = false;
    try {
        stop = p->pump_();
    } catch (...) {
        stop = true; // nothing may unwind through the engine
    }
    p->inside_ = false;
    p->next_ = nowMs() + p->intervalMs_;
    if (stop)
        ++stopped;
    return stop;
}

bool StatementPumpActive()
{
    const StatementPump *p = current;
    return p && !p->inside_ && p->pump_;
}

namespace {

LockWaitHook &lockWaitHook()
{
    static LockWaitHook h;
    return h;
}

thread_local bool insideLockWait = false;
thread_local long long nextLockWait = 0;

} // namespace

LockWaitHook SetLockWaitHook(LockWaitHook hook)
{
    LockWaitHook previous = std::move(lockWaitHook());
    lockWaitHook() = std::move(hook);
    return previous;
}

bool PumpLockWait()
{
    // A pump installed (running or not) answers for its own statements.
    if (current || insideLockWait || !lockWaitHook())
        return false;
    const long long now = nowMs();
    if (now < nextLockWait)
        return false;
    insideLockWait = true;
    bool stop = false;
    try {
        stop = lockWaitHook()();
    } catch (...) {
        stop = true; // nothing may unwind through the engine
    }
    insideLockWait = false;
    nextLockWait = nowMs() + 40;
    if (stop)
        ++stopped;
    return stop;
}

long long StatementsStopped()
{
    return stopped;
}

} // namespace ado
