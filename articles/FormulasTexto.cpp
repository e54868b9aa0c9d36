#include "articles/FormulasTexto.h"

#include "platform/vb/ErrorVB.h"
#include "platform/vb/Regional.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace formulas {

namespace {

QString conSeparador(const char *buf)
{
    QString s = QString::fromLatin1(buf);
    if (s == QLatin1String("-0"))
        return QStringLiteral("0");
    s.replace(QLatin1Char('.'), SeparadorDecimal());
    return s;
}

bool esDigito(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QChar SeparadorDecimal()
{
    return vb::CurrentRegional().decimal == QLatin1Char('.') ? QLatin1Char('.') : QLatin1Char(',');
}

QString TextoDoble(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", x);
    return conSeparador(buf);
}

QString TextoSimple(float x)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7G", double(x));
    return conSeparador(buf);
}

bool LeerDoble(const QString &texto, double &valor)
{
    const vb::Regional &r = vb::CurrentRegional();
    const QString t = texto.trimmed();
    QByteArray c; // the number in C's form
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        if (t[i] == QLatin1Char('-'))
            c += '-';
        ++i;
    }
    int digitos = 0;
    for (; i < t.size(); ++i) {
        if (esDigito(t[i])) {
            c += char(t[i].unicode());
            ++digitos;
        } else if (t[i] == r.thousands && digitos > 0 && r.thousands != r.decimal) {
            continue;
        } else {
            break;
        }
    }
    if (i < t.size() && t[i] == r.decimal) {
        c += '.';
        for (++i; i < t.size() && esDigito(t[i]); ++i) {
            c += char(t[i].unicode());
            ++digitos;
        }
    }
    if (digitos == 0)
        return false;
    if (i < t.size() && QStringLiteral("eEdD").contains(t[i])) {
        c += 'e';
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
            c += char(t[i++].unicode());
        int exp = 0;
        for (; i < t.size() && esDigito(t[i]); ++i) {
            c += char(t[i].unicode());
            ++exp;
        }
        if (exp == 0)
            return false;
    }
    if (i != t.size())
        return false;
    const double v = std::strtod(c.constData(), nullptr);
    if (!std::isfinite(v))
        throw vb::ErrorVB(vb::err::Overflow, QStringLiteral("Overflow"));
    valor = v;
    return true;
}

bool EsNumerico(const QString &texto)
{
    double v;
    if (LeerDoble(texto, v))
        return true;
    const QString t = texto.trimmed();
    if (t.size() < 3 || t[0] != QLatin1Char('&'))
        return false;
    const QChar base = t[1].toUpper();
    const QString digitos = base == QLatin1Char('H') ? QStringLiteral("0123456789ABCDEFabcdef")
                            : base == QLatin1Char('O') ? QStringLiteral("01234567")
                                                       : QString();
    if (digitos.isEmpty())
        return false;
    for (int i = 2; i < t.size(); ++i)
        if (!digitos.contains(t[i]))
            return false;
    return true;
}

qint32 RedondearLong(double x)
{
    const double r = std::nearbyint(x); // the default rounding: halves to even
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw vb::ErrorVB(vb::err::Overflow, QStringLiteral("Overflow"));
    return qint32(r);
}

double ADoble(const QString &texto)
{
    double v = 0;
    if (!LeerDoble(texto, v))
        throw vb::ErrorVB(vb::err::TypeMismatch, QStringLiteral("Type mismatch"));
    return v;
}

} // namespace formulas
