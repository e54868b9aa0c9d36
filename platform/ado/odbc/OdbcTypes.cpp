/*
 * Turns what an ODBC driver reports into ADO terms: column types and sizes, values read as text,
 * SQL states and catalog rows. ColumnFor settles a type from the server's type name first and from
 * the ODBC type code second, then fills in size, precision and scale from a fixed table or from
 * the driver's own figures. ColumnsRowset passes its catalog rows through ColumnFor too, so schema
 * rows follow the same typing rules. Nothing is remembered between calls; the statics are constant
 * lookup objects.
 */
#include "platform/ado/odbc/OdbcTypes.h"

#include "platform/vb/Conversion.h"

#include "platform/ado/AdoConstants.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <sql.h>
#include <sqlext.h>

namespace ado::odbc {

namespace {

// Size, precision and scale of a type that has the same ones in every column. 255 in precision or
// scale means the type has none; ColumnsRowset writes such a scale as 0.
struct Fixed {
    long size;
    int precision;
    int scale;
};

// Text, binary and numeric types depend on the column, so they take the default row here and
// ColumnFor overwrites what applies.
Fixed fixedOf(int type)
{
    switch (type) {
    case adSmallInt: return {2, 5, 255};
    case adInteger: return {4, 10, 255};
    case adTinyInt: case adUnsignedTinyInt: return {1, 3, 255};
    case adBigInt: return {8, 19, 255};
    case adSingle: return {4, 7, 255};
    case adDouble: return {8, 15, 255};
    case adCurrency: return {8, 19, 255};
    case adBoolean: return {2, 255, 255};
    case adDBTimeStamp: return {16, 23, 3};
    case adDBDate: return {6, 10, 255};
    case adDBTime: return {6, 8, 255};
    case adGUID: return {16, 255, 255};
    default: return {0, 255, 255};
    }
}

// Reduces the server's type name to its bare word and looks that up: "char(25)" is cut at the
// parenthesis to "char".
int byName(const QString &rawName)
{
    QString n = rawName.trimmed().toLower();
    const qsizetype paren = n.indexOf(QLatin1Char('('));
    if (paren >= 0)
        n = n.left(paren).trimmed();
    // Runs after the lower-casing and takes the leading blank with it, so "INT IDENTITY" becomes
    // "int".
    n.remove(QLatin1String(" identity"));
    static const QHash<QString, int> names = {
        {QStringLiteral("money"), adCurrency}, {QStringLiteral("smallmoney"), adCurrency},
        {QStringLiteral("bit"), adBoolean},
        {QStringLiteral("datetime"), adDBTimeStamp}, {QStringLiteral("smalldatetime"), adDBTimeStamp},
        {QStringLiteral("datetime2"), adDBTimeStamp}, {QStringLiteral("date"), adDBDate},
        {QStringLiteral("time"), adDBTime},
        {QStringLiteral("char"), adChar}, {QStringLiteral("nchar"), adWChar},
        {QStringLiteral("varchar"), adVarChar}, {QStringLiteral("nvarchar"), adVarWChar},
        {QStringLiteral("text"), adLongVarChar}, {QStringLiteral("ntext"), adLongVarWChar},
        {QStringLiteral("int"), adInteger}, {QStringLiteral("integer"), adInteger},
        {QStringLiteral("smallint"), adSmallInt}, {QStringLiteral("tinyint"), adUnsignedTinyInt},
        {QStringLiteral("bigint"), adBigInt}, {QStringLiteral("real"), adSingle},
        {QStringLiteral("float"), adDouble}, {QStringLiteral("double"), adDouble},
        {QStringLiteral("decimal"), adNumeric}, {QStringLiteral("numeric"), adNumeric},
        {QStringLiteral("image"), adLongVarBinary}, {QStringLiteral("binary"), adBinary},
        {QStringLiteral("varbinary"), adVarBinary}, {QStringLiteral("uniqueidentifier"), adGUID},
    };
    // adEmpty tells ColumnFor that the name is unknown and that the ODBC type code has to decide.
    return names.value(n, adEmpty);
}

// The fallback for names byName does not know. An unlisted code becomes adVarChar, a type for
// which ValueFromText hands the text back as it came.
int bySqlType(int sqlType)
{
    switch (sqlType) {
    case SQL_CHAR: return adChar;
    case SQL_VARCHAR: return adVarChar;
    case SQL_LONGVARCHAR: return adLongVarChar;
    case SQL_WCHAR: return adWChar;
    case SQL_WVARCHAR: return adVarWChar;
    case SQL_WLONGVARCHAR: return adLongVarWChar;
    case SQL_DECIMAL: case SQL_NUMERIC: return adNumeric;
    case SQL_SMALLINT: return adSmallInt;
    case SQL_INTEGER: return adInteger;
    case SQL_TINYINT: return adUnsignedTinyInt;
    case SQL_BIGINT: return adBigInt;
    case SQL_REAL: return adSingle;
    case SQL_FLOAT: case SQL_DOUBLE: return adDouble;
    case SQL_BIT: return adBoolean;
    // Date and time types have an ODBC 3 code and an older ODBC 2 code; both are accepted here and
    // below.
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return adDBTimeStamp;
    case SQL_TYPE_DATE: case SQL_DATE: return adDBDate;
    case SQL_TYPE_TIME: case SQL_TIME: return adDBTime;
    case SQL_BINARY: return adBinary;
    case SQL_VARBINARY: return adVarBinary;
    case SQL_LONGVARBINARY: return adLongVarBinary;
    case SQL_GUID: return adGUID;
    default: return adVarChar;
    }
}

// The types whose size is the column's own length. The long kinds are left out because ColumnFor
// gives them a fixed maximum.
bool isTextOrBinary(int t)
{
    switch (t) {
    case adChar: case adWChar: case adVarChar: case adVarWChar: case adBinary: case adVarBinary:
        return true;
    default:
        return false;
    }
}

int indexIn(const std::vector<QVariant> &row, int i) { return i < static_cast<int>(row.size()) ? i : -1; }

// A cell past the end of a short row reads as an invalid QVariant, which later gives an empty
// string or 0 instead of an out-of-range access. The index must not be negative.
QVariant at(const std::vector<QVariant> &row, int i)
{
    const int k = indexIn(row, i);
    return k < 0 ? QVariant() : row[static_cast<size_t>(k)];
}

ColumnInfo col(const char *name, int type, long size = 0)
{
    ColumnInfo c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.definedSize = size;
    return c;
}

} // namespace

// The name goes first because it says more than the code: a "money" column sent as SQL_DECIMAL
// becomes adCurrency, where the code alone would give adNumeric. The later steps depend on the
// final type, so the widening of character types has to come before the sizes.
ColumnInfo ColumnFor(const SqlColumn &sc)
{
    ColumnInfo c;
    c.name = sc.name;
    int type = byName(sc.typeName);
    if (type == adEmpty)
        type = bySqlType(sc.sqlType);
    // The character kinds follow the driver when it reports wide columns.
    if (type == adChar && sc.sqlType == SQL_WCHAR)
        type = adWChar;
    if (type == adVarChar && sc.sqlType == SQL_WVARCHAR)
        type = adVarWChar;
    c.type = type;
    const Fixed f = fixedOf(type);
    c.definedSize = f.size;
    c.precision = f.precision;
    c.numericScale = f.scale;
    if (isTextOrBinary(type)) {
        // A length of zero or less is reported as 1, so these types never have an empty size.
        c.definedSize = sc.length > 0 ? sc.length : 1;
    } else if (type == adLongVarChar || type == adLongVarBinary) {
        // 2^31 - 1 bytes or single-byte characters; the wide kind below has 2^30 - 1, as its
        // characters take two bytes.
        c.definedSize = 2147483647;
    } else if (type == adLongVarWChar) {
        c.definedSize = 1073741823;
    } else if (type == adNumeric || type == adDecimal) {
        // For example decimal(10,2) gives size 19, precision 10 and scale 2. A driver that reports
        // no precision gets 18.
        c.definedSize = 19;
        c.precision = sc.precision > 0 ? sc.precision : 18;
        c.numericScale = sc.scale;
    } else if (type == adCurrency) {
        // Both money types are adCurrency by now, so only the raw name still tells smallmoney (10
        // digits) from money (19).
        c.precision = sc.typeName.trimmed().startsWith(QLatin1String("smallmoney"), Qt::CaseInsensitive) ? 10 : 19;
        c.numericScale = 4;
    }
    return c;
}

// The ADO type picks the reading. Empty or unreadable text gives 0 for the number types, while
// dates and times that do not parse come back as the original text. Numbers are read in the C
// locale, so the decimal sign is a point whatever the user's settings.
QVariant ValueFromText(const QString &text, int adoType)
{
    switch (adoType) {
    case adSmallInt: case adInteger: case adTinyInt: case adUnsignedTinyInt: case adBigInt: {
        bool ok = false;
        // Whole numbers are tried exactly first: a double has 53 bits of mantissa and would turn
        // 9007199254740993 into 9007199254740992.
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (ok)
            return v;
        // A driver may write a whole number as "12.0" or "1e3"; one past the
        // 64-bit range (or not a number) stays a double rather than wrap.
        const double d = QLocale::c().toDouble(text.trimmed());
        // The bounds lie just inside the 64-bit limit of about 9.223e18, so the rounding cannot
        // overflow: "1e3" becomes 1000, "1e19" is returned as a double.
        if (std::isfinite(d) && d > -9.2e18 && d < 9.2e18)
            return qlonglong(qRound64(d));
        return d;
    }
    case adSingle: case adDouble: case adCurrency: case adNumeric: case adDecimal:
        return QLocale::c().toDouble(text.trimmed());
    case adBoolean: {
        const QString t = text.trimmed();
        // Only empty text, "0" and "false" in any letter case are False; "1", "-1" and "True" are
        // all True.
        return !(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    case adDBTimeStamp: case adDate: case adDBDate: {
        const QString t = text.trimmed();
        // The first ten characters must be an ISO date; without one there is nothing to build on
        // and the text is returned unchanged.
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return QVariant(text);
        // The server's wall clock, also for an hour the local clock skips.
        QTime tm(0, 0);
        // In "2024-03-05 14:30:15.120" the separator is at index 10, the time at 11 to 18 and the
        // point at 19. Text shorter than 19 characters keeps midnight.
        if (t.size() >= 19 && (t[10] == QLatin1Char(' ') || t[10] == QLatin1Char('T'))) {
            const QTime leida = QTime::fromString(t.mid(11, 8), QStringLiteral("hh:mm:ss"));
            if (leida.isValid()) {
                tm = leida;
                // ".120" is read as 0.120 and adds 120 ms. The cap matters for ".9996", which
                // rounds to 1000 ms: added to 23:59:59 that would wrap to 00:00:00 of the same
                // day.
                if (t.size() > 20 && t[19] == QLatin1Char('.'))
                    tm = tm.addMSecs(qMin(999, qRound(QLocale::c().toDouble(QStringLiteral("0") + t.mid(19)) * 1000)));
            }
        }
        return QVariant(vb::WallClock(d, tm));
    }
    case adDBTime: {
        const QTime tm = QTime::fromString(text.trimmed().left(8), QStringLiteral("hh:mm:ss"));
        // 30 December 1899 is day zero of OLE dates, so the value is a pure time of day. Fractions
        // of a second were cut off with the first eight characters.
        return tm.isValid() ? QVariant(QDateTime(QDate(1899, 12, 30), tm)) : QVariant(text);
    }
    default:
        return text;
    }
}

// Exact states are tested before the class they belong to: 42S02 also starts with "42" and would
// otherwise end up as the general command error.
long AdoNumberForState(const QString &s)
{
    if (s.startsWith(QLatin1String("23")))
        return -2147217873;  // 0x80040E2F integrity violation
    if (s == QLatin1String("22001"))
        return -2147217833;  // 0x80040E57 data would be truncated
    if (s == QLatin1String("42S02"))
        return -2147217865;  // 0x80040E37 no such table
    if (s.startsWith(QLatin1String("42")) || s == QLatin1String("37000"))
        return adoerr::ErrorsInCommand;
    if (s == QLatin1String("HYT00") || s == QLatin1String("HYT01"))
        return -2147217871;  // 0x80040E31 query time-out
    // Any other state, the empty one included, is a general failure.
    return adoerr::E_Fail;
}

// Takes the first five-character state that follows "SQLSTATE" or an opening parenthesis:
// "SQLSTATE=42S02" gives "42S02". The word boundary keeps it from taking the first five letters of
// a longer word. No match gives an empty string, which AdoNumberForState maps to E_Fail.
QString StateInMessage(const QString &message)
{
    static const QRegularExpression re(QStringLiteral("(?:SQLSTATE[=: ]*|\\()([0-9A-Z]{5})\\b"));
    const auto m = re.match(message);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Cells are taken by position, so the rows must keep the SQLTables column order; missing cells
// stay empty.
ResultSet TablesRowset(const std::vector<std::vector<QVariant>> &rows)
{
    ResultSet rs;
    rs.returnsRows = true;
    rs.columns = {col("TABLE_CATALOG", adVarWChar, 128), col("TABLE_SCHEMA", adVarWChar, 128),
                  col("TABLE_NAME", adVarWChar, 128), col("TABLE_TYPE", adVarWChar, 32),
                  col("DESCRIPTION", adVarWChar, 255)};
    for (const auto &r : rows)
        rs.rows.push_back({at(r, 0), at(r, 1), at(r, 2), at(r, 3), at(r, 4)});
    return rs;
}

ResultSet ColumnsRowset(const std::vector<std::vector<QVariant>> &rows)
{
    ResultSet rs;
    rs.returnsRows = true;
    rs.columns = {col("TABLE_CATALOG", adVarWChar, 128), col("TABLE_SCHEMA", adVarWChar, 128),
                  col("TABLE_NAME", adVarWChar, 128),    col("COLUMN_NAME", adVarWChar, 128),
                  col("ORDINAL_POSITION", adInteger, 4), col("IS_NULLABLE", adBoolean, 2),
                  col("DATA_TYPE", adUnsignedTinyInt, 2), col("CHARACTER_MAXIMUM_LENGTH", adInteger, 4),
                  col("NUMERIC_PRECISION", adSmallInt, 2), col("NUMERIC_SCALE", adSmallInt, 2)};
    // SQLColumns: 0 CAT, 1 SCHEM, 2 TABLE, 3 COLUMN, 4 DATA_TYPE, 5 TYPE_NAME,
    // 6 COLUMN_SIZE, 8 DECIMAL_DIGITS, 10 NULLABLE, 16 ORDINAL_POSITION.
    long ordinal = 0;
    QString lastTable;
    for (const auto &r : rows) {
        const QString table = at(r, 2).toString();
        // The count restarts when the table name changes, so the rows of one table must follow one
        // another for it to be right.
        if (table != lastTable) {
            ordinal = 0;
            lastTable = table;
        }
        ++ordinal;
        SqlColumn sc;
        sc.typeName = at(r, 5).toString();
        sc.sqlType = at(r, 4).toInt();
        // COLUMN_SIZE holds characters for text and digits for numbers. It is passed as both, and
        // ColumnFor uses the one that suits the type.
        sc.length = at(r, 6).toInt();
        sc.precision = at(r, 6).toInt();
        sc.scale = at(r, 8).toInt();
        const ColumnInfo info = ColumnFor(sc);
        // The driver's own position wins; the running count serves rows that have no such cell.
        const QVariant pos = at(r, 16).isValid() ? QVariant(at(r, 16).toLongLong()) : QVariant(qlonglong(ordinal));
        const bool text = info.type == adChar || info.type == adWChar || info.type == adVarChar
                          || info.type == adVarWChar || info.type == adLongVarChar || info.type == adLongVarWChar;
        const bool numeric = info.type == adNumeric || info.type == adDecimal || info.type == adCurrency
                             || info.type == adInteger || info.type == adSmallInt || info.type == adBigInt
                             || info.type == adUnsignedTinyInt || info.type == adDouble || info.type == adSingle;
        // Nullable is False only for SQL_NO_NULLS, so "unknown" counts as nullable; an empty cell
        // reads as 0, which is SQL_NO_NULLS. An int column gets no length, precision 10 and scale
        // 0, its 255 being replaced.
        rs.rows.push_back({at(r, 0), at(r, 1), at(r, 2), at(r, 3), pos,
                           QVariant(at(r, 10).toInt() != SQL_NO_NULLS), QVariant(qlonglong(info.type)),
                           text ? QVariant(qlonglong(info.definedSize)) : QVariant(),
                           numeric ? QVariant(qlonglong(info.precision)) : QVariant(),
                           numeric ? QVariant(qlonglong(info.numericScale == 255 ? 0 : info.numericScale)) : QVariant()});
    }
    return rs;
}

} // namespace ado::odbc
