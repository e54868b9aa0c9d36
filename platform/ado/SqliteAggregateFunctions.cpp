#include "platform/ado/SqliteAggregateFunctions.h"

#include <QByteArray>
#include <cmath>
#include <limits>

namespace ado {

namespace {

struct IntegerSum {
    sqlite3_int64 n = 0;
    sqlite3_int64 sum = 0;
    double real = 0;
    bool inexact = false;  // a float came: added as one
    bool overflow = false;
};

struct IntegerAggregate {
    bool avg;
    bool big;
};

const IntegerAggregate kSumInt{false, false}, kAvgInt{true, false}, kAvgBigint{true, true};

void integerStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_numeric_type(argv[0]);
    if (type == SQLITE_NULL)
        return;
    auto *s = static_cast<IntegerSum *>(sqlite3_aggregate_context(ctx, sizeof(IntegerSum)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    const IntegerAggregate *k = static_cast<const IntegerAggregate *>(sqlite3_user_data(ctx));
    ++s->n;
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        s->real += double(v);
        if (__builtin_add_overflow(s->sum, v, &s->sum))
            s->overflow = true;
        else if (!k->big && (s->sum < -2147483648LL || s->sum > 2147483647LL))
            s->overflow = true;
        return;
    }
    s->inexact = true;
    s->real += sqlite3_value_double(argv[0]);
}

void integerFinal(sqlite3_context *ctx)
{
    auto *s = static_cast<IntegerSum *>(sqlite3_aggregate_context(ctx, 0));
    if (!s || s->n == 0)
        return sqlite3_result_null(ctx);
    const IntegerAggregate *k = static_cast<const IntegerAggregate *>(sqlite3_user_data(ctx));
    if (s->inexact)
        return sqlite3_result_double(ctx, k->avg ? s->real / double(s->n) : s->real);
    if (s->overflow) {
        const QByteArray m = QByteArrayLiteral("Arithmetic overflow error converting expression to data type ")
                             + (k->big ? "bigint." : "int.");
        return sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
    sqlite3_result_int64(ctx, k->avg ? s->sum / s->n : s->sum);
}

} // namespace

void RegisterAggregateFunctions(sqlite3 *db)
{
    const struct {
        const char *name;
        const IntegerAggregate *kind;
    } fns[] = {{"QV_SUM_INT", &kSumInt}, {"QV_AVG_INT", &kAvgInt}, {"QV_AVG_BIGINT", &kAvgBigint}};
    for (const auto &f : fns)
        sqlite3_create_function_v2(db, f.name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, const_cast<IntegerAggregate *>(f.kind), nullptr,
                                   integerStep, integerFinal, nullptr);
}

} // namespace ado
