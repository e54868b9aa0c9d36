#include "platform/util/UtilTexto.h"

#include "platform/util/Cipher.h"
#include "platform/vb/Decimal.h"
#include "platform/vb/ErrorVB.h"
#include "platform/ui/Interaction.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Format.h"
#include "platform/vb/Regional.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdint>

namespace util {

namespace {

// Reads a typed number by the rule in the header.
bool readTyped(const QString &text, vb::detail::Dec &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const qsizetype dots = t.count(QLatin1Char('.'));
    const qsizetype commas = t.count(QLatin1Char(','));
    QChar decimal = QLatin1Char('.'), thousands = QLatin1Char(',');
    if (dots > 0 && commas > 0) {
        const bool commaLast = t.lastIndexOf(QLatin1Char(',')) > t.lastIndexOf(QLatin1Char('.'));
        decimal = commaLast ? QLatin1Char(',') : QLatin1Char('.');
        thousands = commaLast ? QLatin1Char('.') : QLatin1Char(',');
    } else if (commas == 1 || dots > 1) {
        decimal = QLatin1Char(',');
        thousands = QLatin1Char('.');
    }
    vb::Regional r = vb::CurrentRegional();
    r.decimal = decimal;
    r.thousands = thousands;
    return vb::detail::ParseLocaleNumber(t, r, out);
}

[[noreturn]] void overflow()
{
    throw vb::ErrorVB(vb::err::Overflow, QStringLiteral("Overflow"));
}

} // namespace

QVariant UtilTexto::ValorCampo(const QVariant &value)
{
    return value.isValid() ? value : QVariant(QString(""));
}

vb::Moneda UtilTexto::TextoAMoneda(const QString &text)
{
    vb::detail::Dec d;
    if (!readTyped(text, d))
        return vb::Moneda();
    qint64 raw = 0;
    if (!vb::detail::ScaledRound(d, 4, vb::detail::Tie::ToEven, raw))
        overflow();
    return vb::Moneda::FromRaw(raw);
}

double UtilTexto::TextoANumero(const QString &text)
{
    vb::detail::Dec d;
    if (!readTyped(text, d))
        return 0.0;
    const double v = vb::detail::ToDouble(d);
    if (!std::isfinite(v))
        overflow();
    return v;
}

int UtilTexto::TextoAEntero(const QString &text)
{
    vb::detail::Dec d;
    if (!readTyped(text, d))
        return 0;
    qint64 v = 0;
    if (!vb::detail::ScaledRound(d, 0, vb::detail::Tie::ToEven, v) || v < INT32_MIN || v > INT32_MAX)
        overflow();
    return int(v);
}

bool UtilTexto::EsNumero(const QString &text)
{
    vb::detail::Dec d;
    return readTyped(text, d);
}

QString UtilTexto::AlinearDerecha(const QString &text, int width)
{
    const QString t = text.trimmed();
    return t.size() >= width ? t : QString(width - t.size(), QLatin1Char(' ')) + t;
}

QString UtilTexto::ParteTexto(const QString &text, const QStringList &quitar)
{
    QString out = text;
    for (const QString &q : quitar) {
        if (!q.isEmpty())
            out.remove(q);
    }
    return out;
}

int UtilTexto::CuentaPalabras(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n]+"));
    return int(text.split(blanks, Qt::SkipEmptyParts).size());
}

QString UtilTexto::CortaTexto(const QString &text, int n)
{
    return n <= 0 ? QString() : text.left(n);
}

QString UtilTexto::BarraFinal(const QString &folder)
{
    // Folders written by the suite's other programs use "\"; here "/" is
    // the only separator.
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (f.isEmpty())
        return f;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}

QString UtilTexto::ReemplazaTexto(const QString &text, const QString &buscar, const QString &poner)
{
    if (buscar.isEmpty())
        return text;
    return QString(text).replace(buscar, poner, Qt::CaseSensitive);
}

QString UtilTexto::SustituyeTexto(const QString &text, const QString &buscar, const QString &poner)
{
    if (buscar.isEmpty())
        return text;
    return QString(text).replace(buscar, poner, Qt::CaseInsensitive);
}

QString UtilTexto::LimpiaTexto(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

bool UtilTexto::EstaEnLista(const QString &text, const QStringList &lista)
{
    return lista.contains(text, Qt::CaseInsensitive);
}

QString UtilTexto::SeparadorDecimal()
{
    return QString(vb::CurrentRegional().decimal);
}

QString UtilTexto::CifrarTexto(const QString &plain)
{
    return EncryptText(plain);
}

QString UtilTexto::DescifrarTexto(const QString &enciphered)
{
    return DecryptText(enciphered);
}

void UtilTexto::ElegirFecha(QString &fecha)
{
    const QDate inicial = vb::IsDate(fecha) ? vb::CDate(fecha).date() : vb::Date();
    const QString propuesta = vb::Format(QVariant(QDateTime(inicial, QTime())), QStringLiteral("Short Date"));
    const QString respuesta = ui::InputBox(QStringLiteral("Fecha:"), QStringLiteral("Elegir fecha"), propuesta);
    if (respuesta.trimmed().isEmpty() || !vb::IsDate(respuesta.trimmed()))
        return;
    fecha = vb::Format(QVariant(QDateTime(vb::CDate(respuesta.trimmed()).date(), QTime())), QStringLiteral("Short Date"));
}

void UtilTexto::Ocupado(bool activo)
{
    ui::SetMousePointer(activo ? ui::pointer::Hourglass : ui::pointer::Default);
}

} // namespace util
