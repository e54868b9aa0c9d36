#include "platform/ado/Engine.h"

#include <QDateTime>

namespace ado {

namespace {

bool isTextType(int type)
{
    switch (type) {
    case adBSTR: case adChar: case adWChar: case adVarChar: case adLongVarChar:
    case adVarWChar: case adLongVarWChar: case adGUID:
        return true;
    default:
        return false;
    }
}

bool isDateType(int type)
{
    return type == adDate || type == adDBDate || type == adDBTime || type == adDBTimeStamp;
}

QString quoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

// The embedded engine's forms: dates as ISO text, binaries as X'..'. The
// ODBC engine overrides what its server reads differently.
QString Engine::sqlLiteral(const QVariant &value, int type) const
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    const int meta = value.metaType().id();
    if (meta == QMetaType::QByteArray)
        return QLatin1String("X'") + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('\'');
    if (isTextType(type))
        return quoted(value.toString());
    if (meta == QMetaType::QDateTime || meta == QMetaType::QDate) {
        // milliseconds kept: the engine rounds them as a datetime column holds them
        const QDateTime dt = value.toDateTime();
        return quoted(dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                   : QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    if (isDateType(type))
        return quoted(value.toString());
    if (meta == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (meta == QMetaType::Double || meta == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 17);
    if (meta == QMetaType::Int || meta == QMetaType::LongLong || meta == QMetaType::UInt
        || meta == QMetaType::ULongLong || meta == QMetaType::Short || meta == QMetaType::Long)
        return QString::number(value.toLongLong());
    if (meta == QMetaType::QString && type == adBoolean) {
        const QString t = value.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("1");
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("0");
    }
    return quoted(value.toString());
}

} // namespace ado
