/*
 * Thin layer between the formula evaluator and the vb runtime conversions, so texts are read and
 * numbers written under the current regional settings.
 */
#include "articles/FormulasTexto.h"

#include "platform/vb/Conversion.h"
#include "platform/vb/Regional.h"

#include <cstdio>

namespace formulas {

QChar SeparadorDecimal()
{
    return vb::CurrentRegional().decimal == QLatin1Char('.') ? QLatin1Char('.') : QLatin1Char(',');
}

QString TextoDoble(double x)
{
    return vb::CStr(x);
}

QString TextoSimple(float x)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7G", double(x));
    QString s = QString::fromLatin1(buf);
    // Negative zero prints as -0 and is shown as plain 0.
    if (s == QLatin1String("-0"))
        return QStringLiteral("0");
    s.replace(QLatin1Char('.'), SeparadorDecimal());
    return s;
}

bool LeerDoble(const QString &texto, double &valor)
{
    // Testing first avoids the type mismatch CDbl would raise; valor is untouched on false.
    if (!EsNumerico(texto))
        return false;
    valor = vb::CDbl(QVariant(texto));
    return true;
}

bool EsNumerico(const QString &texto)
{
    return vb::IsNumeric(QVariant(texto));
}

qint32 RedondearLong(double x)
{
    return vb::CLng(QVariant(x));
}

double ADoble(const QString &texto)
{
    return vb::CDbl(QVariant(texto));
}

} // namespace formulas
