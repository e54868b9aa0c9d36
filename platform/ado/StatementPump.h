#pragma once
// A long statement on the embedded engine keeps its window alive: while a
// pump is installed on the calling thread, the engine calls it every few
// tens of milliseconds from inside the running statement. A pump that
// returns true stops the statement, which then fails with
// kOperationCanceled ("Operation canceled", HY008) and changes nothing.
// The ODBC engine runs its statements synchronously and is not pumped.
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
};

// The engine's side: runs the installed pump when it is due (never inside
// itself); true when the statement must stop.
bool PumpRunningStatement();

} // namespace ado
