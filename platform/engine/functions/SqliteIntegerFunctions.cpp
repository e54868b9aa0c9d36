/*
 * Checks the result of integer arithmetic against the range of a SQL Server type. The second
 * argument names the type and so picks the limits; a value past them ends the call through one of
 * two message helpers, and any other value is handed back.
 */
#include "platform/engine/functions/SqliteIntegerFunctions.h"

#include <QByteArray>

namespace ado {

namespace {

void overflow(sqlite3_context *ctx, bool big)
{
    const QByteArray m = QByteArrayLiteral("Arithmetic overflow error converting expression to data type ")
                         + (big ? "bigint." : "int.");
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

// smallint and tinyint say the value, as SQL Server does
void smallOverflow(sqlite3_context *ctx, const char *type, sqlite3_int64 v)
{
    const QByteArray m = QByteArrayLiteral("Arithmetic overflow error for data type ") + type + ", value = "
                         + QByteArray::number(v) + '.';
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const char *type = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    // The first letter alone decides: b, s and t pick bigint, smallint and tinyint, and anything
    // else, a NULL name included, is checked as int.
    const char first = type ? type[0] : 'i';
    const bool big = first == 'b';
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        if (first == 's' && (v < -32768 || v > 32767))
            return smallOverflow(ctx, "smallint", v);
        if (first == 't' && (v < 0 || v > 255))
            return smallOverflow(ctx, "tinyint", v);
        if (!big && (v < -2147483648LL || v > 2147483647LL))
            return overflow(ctx, false);
        break;
    }
    case SQLITE_FLOAT: {
        // an integer sum or product SQLite could not hold in 64 bits
        const double d = sqlite3_value_double(argv[0]);
        // Both bigint ends are excluded: 2^63 is one past the largest bigint, and a float at -2^63
        // may be rounded from a lower sum.
        if (big ? !(d > -0x1p63 && d < 0x1p63) : !(d >= -2147483648.0 && d <= 2147483647.0))
            return overflow(ctx, big);
        break;
    }
    default:
        break;
    }
    // The argument keeps its own type, so NULL stays NULL.
    sqlite3_result_value(ctx, argv[0]);
}

} // namespace

void RegisterIntegerFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "QV_INT", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnInt, nullptr, nullptr,
                               nullptr);
}

} // namespace ado
