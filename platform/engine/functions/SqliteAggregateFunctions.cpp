#include "platform/engine/functions/SqliteAggregateFunctions.h"

#include <QByteArray>

#include <cstring>

namespace ado {

namespace {

struct IntegerSum {
    sqlite3_int64 n = 0;
    __int128 sum = 0;       // the integers, past 64 bits without loss
    double real = 0;        // every value, for an answer of a float
    sqlite3_int64 floats = 0;  // values of no integer form among them
    bool passed = false;    // the sum passed the type on the way (SQL Server adds in the type)
    bool windowed = false;  // rows also left (a window's frame): only the frame's sum counts
};

struct IntegerAggregate {
    bool avg;
    bool big;
};

const IntegerAggregate kSumInt{false, false}, kAvgInt{true, false}, kAvgBigint{true, true};

bool outside(__int128 v, bool big)
{
    return big ? v < __int128(INT64_MIN) || v > __int128(INT64_MAX) : v < -2147483648LL || v > 2147483647LL;
}

// SQLite's aggregate memory is aligned for 8 bytes only, an __int128 wants
// 16: the state is copied in and out rather than used in place.
class State {
public:
    State(sqlite3_context *ctx, int bytes) : mem_(sqlite3_aggregate_context(ctx, bytes))
    {
        if (mem_)
            std::memcpy(static_cast<void *>(&s_), mem_, sizeof s_);  // zeroed memory at first: an empty sum
    }
    ~State()
    {
        if (mem_ && dirty_)
            std::memcpy(mem_, static_cast<const void *>(&s_), sizeof s_);
    }
    State(const State &) = delete;
    State &operator=(const State &) = delete;
    explicit operator bool() const { return mem_ != nullptr; }
    IntegerSum *operator->()
    {
        dirty_ = true;
        return &s_;
    }
    const IntegerSum &get() const { return s_; }

private:
    void *mem_;
    IntegerSum s_;
    bool dirty_ = false;
};

void add(sqlite3_context *ctx, sqlite3_value *v, int sign)
{
    const int type = sqlite3_value_numeric_type(v);
    if (type == SQLITE_NULL)
        return;
    State s(ctx, int(sizeof(IntegerSum)));
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    const auto *k = static_cast<const IntegerAggregate *>(sqlite3_user_data(ctx));
    s->n += sign;
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        s->real += sign * double(i);
        s->sum += sign * __int128(i);
        s->passed = s->passed || outside(s->sum, k->big);
        return;
    }
    s->floats += sign;
    s->real += sign * sqlite3_value_double(v);
}

void integerStep(sqlite3_context *ctx, int, sqlite3_value **argv) { add(ctx, argv[0], 1); }

void integerInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    {
        State s(ctx, int(sizeof(IntegerSum)));
        if (s)
            s->windowed = true;
    }
    add(ctx, argv[0], -1);
}

void integerValue(sqlite3_context *ctx)
{
    const State st(ctx, 0);
    if (!st || st.get().n == 0)
        return sqlite3_result_null(ctx);
    const IntegerSum &s = st.get();
    const auto *k = static_cast<const IntegerAggregate *>(sqlite3_user_data(ctx));
    if (s.floats > 0)
        return sqlite3_result_double(ctx, k->avg ? s.real / double(s.n) : s.real);
    if (outside(s.sum, k->big) || (s.passed && !s.windowed)) {
        const QByteArray m = QByteArrayLiteral("Arithmetic overflow error converting expression to data type ")
                             + (k->big ? "bigint." : "int.");
        return sqlite3_result_error(ctx, m.constData(), int(m.size()));
    }
    sqlite3_result_int64(ctx, sqlite3_int64(k->avg ? s.sum / s.n : s.sum));
}

} // namespace

void RegisterAggregateFunctions(sqlite3 *db)
{
    const struct {
        const char *name;
        const IntegerAggregate *kind;
    } fns[] = {{"QV_SUM_INT", &kSumInt}, {"QV_AVG_INT", &kAvgInt}, {"QV_AVG_BIGINT", &kAvgBigint}};
    for (const auto &f : fns)
        sqlite3_create_window_function(db, f.name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, const_cast<IntegerAggregate *>(f.kind),
                                       integerStep, integerValue, integerValue, integerInverse, nullptr);
}

} // namespace ado
