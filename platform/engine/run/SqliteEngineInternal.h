#pragma once
// What the embedded engine's own files share: SqliteEngine.cpp (the
// connection), SqliteEngineErrors.cpp (a SQLite failure as SQL Server
// reports it) and SqliteStatementRunner.cpp (a batch's statements as they
// run).
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Engine.h"

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace ado {

namespace enginedetail {

constexpr long kLongSize = 2147483647;
// ADO numbers of the engine's errors (the table in SqliteEngineErrors.cpp).
constexpr long kGeneral = -2147217900;
constexpr long kIntegrity = -2147217873;
constexpr long kNoTable = -2147217865;
constexpr long kOverflow = -2147217833;
constexpr long kCantConvert = -2147217913;
constexpr long kTimeout = -2147217871;
constexpr long kFail = -2147467259;

EngineError makeError(long number, long native, const QString &state, const QString &text);
// The main database's file, as the messages about it name it.
QString fileOf(sqlite3 *db, const QByteArray &opening);
// 824, naming the damaged file and what is wrong with it.
EngineError damagedFile(const QString &file, const QString &damage);
// opening: the file being opened, for an open that fails before SQLite
// knows its name.
EngineError mapError(sqlite3 *db, int rc, const QString &sql, bool timedOut, const QByteArray &opening = QByteArray());
// The failure of that error, with the message SQL Server sends after it
// (8111: 1750, the key not made).
EngineFailure failureOf(EngineError e);

inline QString columnText(sqlite3_stmt *st, int c)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
}

enum class Read { Text, Integer, Bool, Double, Date, Blob, ByClass };

inline Read readKind(int type)
{
    switch (type) {
    case adChar: case adVarChar: case adLongVarChar: case adWChar: case adVarWChar: case adLongVarWChar: case adGUID:
        return Read::Text;
    case adSmallInt: case adInteger: case adBigInt: case adTinyInt: case adUnsignedTinyInt:
        return Read::Integer;
    case adBoolean:
        return Read::Bool;
    case adSingle: case adDouble: case adCurrency: case adNumeric: case adDecimal:
        return Read::Double;
    case adDBTimeStamp: case adDate: case adDBDate: case adDBTime:
        return Read::Date;
    case adBinary: case adVarBinary: case adLongVarBinary:
        return Read::Blob;
    default:
        return Read::ByClass;
    }
}

} // namespace enginedetail

// Under the names the files use, as when one file held them all.
namespace {
using enginedetail::kLongSize;
using enginedetail::kGeneral;
using enginedetail::kIntegrity;
using enginedetail::kNoTable;
using enginedetail::kOverflow;
using enginedetail::kCantConvert;
using enginedetail::kTimeout;
using enginedetail::kFail;
using enginedetail::makeError;
using enginedetail::fileOf;
using enginedetail::damagedFile;
using enginedetail::mapError;
using enginedetail::failureOf;
using enginedetail::columnText;
using enginedetail::Read;
using enginedetail::readKind;
} // namespace

} // namespace ado
