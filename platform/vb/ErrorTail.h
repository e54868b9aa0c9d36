#pragma once
// The error tail of a procedure. The procedure runs its statements as steps
// through one Tail; a step that raises ErrorVB is handed to the report
// function together with the routine name, and the report's answer decides:
//   vbRetry (4)  the same step runs again,
//   vbIgnore (5) the procedure goes on with its next step,
//   any other    the procedure leaves: step() returns false and every later
//                step() of this tail does nothing and returns false too.
// The skipping form ("errors ignored") reports nothing and goes on.
//
//   vb::Tail tail(QStringLiteral("CargarDatos"), TrataError);
//   if (!tail.step([&] { rs = conexion.AbrirRecordset(sql); })) return;
//   int n = 0;
//   if (!tail.step(n, [&] { return rs.RecordCount(); })) return;
//
//   auto skip = vb::Tail::Skipping();
//   skip.run({[&] { AplicaEstilos(); }, [&] { ActualizaBarraEstado(); }});
//
// This is the one place that catches ErrorVB; errors of any other type pass.
#include "platform/vb/ErrorVB.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vb {

// Shows or logs the error and returns the operator's answer (vbRetry,
// vbIgnore, anything else to leave).
using ReportFn = std::function<int(const ErrorVB &error, const QString &routine)>;

class Tail {
public:
    Tail(QString routine, ReportFn report);
    // Every step runs with its errors ignored and nothing reported.
    static Tail Skipping(QString routine = QString());

    // Runs one step. True when the procedure goes on (the step finished,
    // or failed and was ignored), false when it must leave.
    template <class F>
    bool step(F &&f)
    {
        while (!left_) {
            try {
                f();
                return true;
            } catch (const ErrorVB &e) {
                if (!decide(e))
                    return !left_;
            }
        }
        return false;
    }

    // A step whose value is kept: out is assigned only when f returns; a
    // failed and ignored step leaves out as it was.
    template <class T, class F>
    bool step(T &out, F &&f)
    {
        return step([&] { out = f(); });
    }

    // A step whose value is handed back: empty when it failed (ignored) or
    // when the procedure leaves (see left()).
    template <class F>
    auto value(F &&f) -> std::optional<std::invoke_result_t<F &>>
    {
        std::optional<std::invoke_result_t<F &>> result;
        step([&] { result.emplace(f()); });
        return result;
    }

    // Runs the steps in order; false as soon as the procedure must leave.
    bool run(std::initializer_list<std::function<void()>> steps);

    // True once an answer made the procedure leave.
    bool left() const { return left_; }
    explicit operator bool() const { return !left_; }

    const QString &routine() const { return routine_; }
    // The last error a step raised (reported or skipped), like VB's Err;
    // null when none.
    const ErrorVB *lastError() const { return lastError_.get(); }
    long errNumber() const { return lastError_ ? lastError_->Number() : 0; }
    void clearError() { lastError_.reset(); }
    // The answer the report gave to the last reported error (0 before any).
    int lastAnswer() const { return lastAnswer_; }

private:
    // Records the error and asks the report; true to run the step again,
    // false to go on. Sets left_ when the answer leaves.
    bool decide(const ErrorVB &e);

    QString routine_;
    ReportFn report_;
    bool skipping_ = false;
    bool left_ = false;
    int lastAnswer_ = 0;
    std::shared_ptr<const ErrorVB> lastError_;
};

} // namespace vb
