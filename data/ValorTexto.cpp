/*
 * Turns field values into text independent of regional settings, choosing the form by the
 * variant's type, and reads typed text as a number or a yes/no.
 */
#include "data/ValorTexto.h"

#include "data/DialectoSql.h"
#include "platform/vb/Conversion.h"

#include <QDateTime>

namespace data {

QString TextoCampo(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return DialectoSql::LiteralNumero(v.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        // A time of exactly midnight is taken as a plain date: 05/03/2024 00:00:00 gives
        // "05/03/2024", one second later the full form.
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy"))
                                        : d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    default:
        return v.toString();
    }
}

double Val(const QString &texto)
{
    return vb::Val(texto);
}

bool EsVerdadero(const QString &texto, bool porDefecto)
{
    static const char *const falsos[] = {"FALSE", "FALSO", "0", "NO", "N"};
    static const char *const verdaderos[] = {"TRUE", "VERDADERO", "-1", "1", "SI", "S"};
    // Only words against the default are looked up, so an empty or unknown text gives porDefecto.
    // The text is not trimmed: " NO" with porDefecto true stays true.
    if (porDefecto) {
        for (const char *f : falsos)
            if (texto.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
                return false;
        return true;
    }
    for (const char *v : verdaderos)
        if (texto.compare(QLatin1String(v), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace data
