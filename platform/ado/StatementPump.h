#pragma once
// A long statement keeps its window alive: while a pump is installed on the
// calling thread, the engine calls it every few tens of milliseconds while
// the statement runs. A pump that returns true stops the statement, which
// then fails with kOperationCanceled ("Operation canceled", HY008) and
// changes nothing. The embedded engine pumps from inside the running
// statement; the ODBC engine runs the statement on a worker thread, pumps
// from the calling thread while it waits, and stops it with SQLCancel. With
// no pump installed both run the statement on the calling thread.
#include <functional>

namespace ado {

inline constexpr long kOperationCanceled = -2147217842; // 0x80040E4E

class StatementPump {
public:
    explicit StatementPump(std::function<bool()> pump, int intervalMs = 40);
    ~StatementPump();
    StatementPump(const StatementPump &) = delete;
    StatementPump &operator=(const StatementPump &) = delete;

private:
    StatementPump *previous_ = nullptr;
    std::function<bool()> pump_;
    int intervalMs_;
    long long next_ = 0;
    bool inside_ = false;
    friend bool PumpRunningStatement();
    friend bool StatementPumpActive();

// How many running statements a pump on this thread has stopped so far (a
// wait's Cancelar pressed): read before and after some work, it tells a
// wait the operator gave up from a statement that failed by itself.
long long StatementsStopped();
};

// The engine's side: runs the installed pump when it is due (never inside
// itself); true when the statement must stop.
bool PumpRunningStatement();

// True when a pump is installed on the calling thread and is not running
// now (a statement started from inside the pump is not pumped again).
bool StatementPumpActive();

// A wait for another program's lock with no pump installed on the thread
// (a settings write, a status-bar write, a script's statement): the
// program's windows layer sets what keeps the window alive meanwhile (the
// delayed notice and its Cancelar). Called every few tens of milliseconds
// while the wait lasts, never inside itself; true stops the statement as a
// pump's true does. Returns the hook it replaces.
using LockWaitHook = std::function<bool()>;
LockWaitHook SetLockWaitHook(LockWaitHook hook);

// The engine's side: runs the hook when it is due and no pump is installed
// on the calling thread; true when the statement must stop.
bool PumpLockWait();

// How many running statements a pump on this thread has stopped so far (a
// wait's Cancelar pressed): read before and after some work, it tells a
// wait the operator gave up from a statement that failed by itself.
long long StatementsStopped();

} // namespace ado
