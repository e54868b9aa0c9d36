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

long long StatementsStopped()
{
    return stopped;
}

} // namespace ado
