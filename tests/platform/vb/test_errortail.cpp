/*
 * Checks how vb::Tail runs a routine's steps and what it does when one throws an ErrorVB. The tail
 * hands the error and the routine's name to a report function, and the answer decides whether the
 * step is run again, abandoned, or the routine is left. A scripted report plays the user here: it
 * gives prepared answers in order and notes what it was shown. The remaining tests cover steps
 * that yield a value, the form that skips errors without a report, and exceptions the tail must
 * let through.
 */
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <deque>
#include <stdexcept>

using vb::ErrorVB;
using vb::Tail;

namespace {

// A report that answers from a script and records what it was shown.
struct ScriptedReport {
    // Needs one answer for each error that will be reported: the report calls front() without a
    // check, which is undefined on an empty deque.
    std::deque<int> answers;
    QStringList seen; // "routine:number"
    // The returned function holds a pointer to this object, so the report must outlive the tail
    // that uses it. The tests declare the report first and the tail after it.
    vb::ReportFn fn()
    {
        return [this](const ErrorVB &e, const QString &routine) {
            seen << routine + QLatin1Char(':') + QString::number(e.Number());
            int a = answers.front();
            answers.pop_front();
            return a;
        };
    }
};

} // namespace

TEST(ErrorTail, RetryRunsOnlyTheFailingStepAgain)
{
    ScriptedReport report{{vb::vbRetry, vb::vbRetry}, {}};
    Tail tail(QStringLiteral("Grabar"), report.fn());
    int first = 0, failing = 0, last = 0;
    ASSERT_TRUE(tail.step([&] { ++first; }));
    // The step throws while the counter is 1 and 2 and finishes at 3, so it uses up both Retry
    // answers. step returns once, after the attempt that succeeded.
    ASSERT_TRUE(tail.step([&] {
        if (++failing < 3)
            throw ErrorVB(3021, QStringLiteral("no current record"));
    }));
    ASSERT_TRUE(tail.step([&] { ++last; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(failing, 3);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(report.seen, QStringList({"Grabar:3021", "Grabar:3021"}));
    EXPECT_FALSE(tail.left());
    // The last answer is still there after a later step that raised no error.
    EXPECT_EQ(tail.lastAnswer(), vb::vbRetry);
}

TEST(ErrorTail, IgnoreAbandonsTheStepAndGoesOn)
{
    ScriptedReport report{{vb::vbIgnore}, {}};
    Tail tail(QStringLiteral("Cargar"), report.fn());
    QStringList done;
    // run gives true although a step was abandoned: the result tells whether the routine goes on,
    // not whether its steps succeeded.
    bool ok = tail.run({
        [&] { done << "a"; },
        [&] {
            throw ErrorVB(5, QStringLiteral("bad call"));
            done << "never";
        },
        [&] { done << "c"; },
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(done, QStringList({"a", "c"}));
    // The third step succeeds and still the error number of the second remains.
    EXPECT_EQ(tail.errNumber(), 5);
}

TEST(ErrorTail, AnyOtherAnswerLeavesAndLaterStepsDoNotRun)
{
    // Report and tail are made anew for each answer, because a tail that has been left stays left.
    for (int answer : {vb::vbAbort, vb::vbCancel, vb::vbOK, vb::vbNo, 0, 3}) {
        ScriptedReport report{{answer}, {}};
        Tail tail(QStringLiteral("P"), report.fn());
        int after = 0;
        EXPECT_FALSE(tail.step([] { throw ErrorVB(13, QStringLiteral("Type mismatch")); })) << answer;
        EXPECT_TRUE(tail.left());
        // A left tail returns false without calling the step or the report. The script has no
        // second answer, so asking again would break the test.
        EXPECT_FALSE(tail.step([&] { ++after; }));
        EXPECT_FALSE(tail.run({[&] { ++after; }}));
        EXPECT_EQ(after, 0) << answer;
        EXPECT_EQ(report.seen.size(), 1);
    }
}

TEST(ErrorTail, ValueStepsKeepTheValueOnlyWhenTheyFinish)
{
    ScriptedReport report{{vb::vbIgnore}, {}};
    Tail tail(QStringLiteral("Leer"), report.fn());
    int n = 7;
    // The target is assigned after the function has returned, so the ignored error leaves n at 7.
    // The lambda names its return type because a body that just throws would be deduced as void.
    EXPECT_TRUE(tail.step(n, []() -> int { throw ErrorVB(6, QStringLiteral("Overflow")); }));
    EXPECT_EQ(n, 7);
    EXPECT_TRUE(tail.step(n, [] { return 42; }));
    EXPECT_EQ(n, 42);
    // value hands the result back in an optional, for callers with no variable to keep when the
    // step fails.
    auto v = tail.value([] { return QStringLiteral("x"); });
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, QStringLiteral("x"));
}

TEST(ErrorTail, SkippingFormReportsNothingAndRecordsTheLastError)
{
    // No report is given: a failing step is dropped and the next one runs, in the manner of On
    // Error Resume Next.
    Tail skip = Tail::Skipping(QStringLiteral("Form_Load"));
    int ran = 0;
    EXPECT_TRUE(skip.run({
        [&] { throw ErrorVB(340, QStringLiteral("Control array element does not exist")); },
        [&] { ++ran; },
        [&] { throw ErrorVB(91, QStringLiteral("Object variable not set")); },
        [&] { ++ran; },
    }));
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(skip.left());
    // The second error replaced 340, and the successful step after it did not reset the number.
    // That takes clearError.
    EXPECT_EQ(skip.errNumber(), 91);
    skip.clearError();
    EXPECT_EQ(skip.errNumber(), 0);
}

TEST(ErrorTail, OtherExceptionsAndReportErrorsPassThrough)
{
    // An error thrown by the report itself must leave the tail. If the tail handled it like a
    // step's error, it would have to ask the failing report again.
    Tail tail(QStringLiteral("P"), [](const ErrorVB &, const QString &) -> int {
        throw ErrorVB(1000, QStringLiteral("report failed"));
    });
    EXPECT_THROW(tail.step([] { throw std::runtime_error("not a run-time error"); }), std::runtime_error);
    EXPECT_THROW(tail.step([] { throw ErrorVB(1, QStringLiteral("x")); }), ErrorVB);
}

TEST(ErrorTail, TailWithoutReportLeaves)
{
    Tail tail(QStringLiteral("P"), nullptr);
    // With nobody to ask, an error has the same effect as an answer that leaves.
    EXPECT_FALSE(tail.step([] { throw ErrorVB(1, QStringLiteral("x")); }));
    EXPECT_TRUE(tail.left());
}
