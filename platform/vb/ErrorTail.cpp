#include "platform/vb/ErrorTail.h"

#include "platform/vb/Constants.h"

namespace vb {

Tail::Tail(QString routine, ReportFn report) : routine_(std::move(routine)), report_(std::move(report))
{
}

Tail Tail::Skipping(QString routine)
{
    Tail t(std::move(routine), nullptr);
    t.skipping_ = true;
    return t;
}

bool Tail::run(std::initializer_list<std::function<void()>> steps)
{
    for (const auto &s : steps) {
        if (!step(s))
            return false;
    }
    return true;
}

bool Tail::decide(const ErrorVB &e)
{
    lastError_ = std::make_shared<const ErrorVB>(e);
    if (skipping_)
        return false;
    // A tail without a report cannot ask anyone: leaving is the only safe answer.
    lastAnswer_ = report_ ? report_(e, routine_) : 0;
    if (lastAnswer_ == vbRetry)
        return true;
    if (lastAnswer_ != vbIgnore)
        left_ = true;
    return false;
}

} // namespace vb
