/*
 * Turns what operators type into numbers, money and dates, and trims, aligns, searches and
 * replaces text. A typed number takes one path: readTyped decides which of "." and "," is the
 * decimal separator, the vb parser reads the text with that choice into an exact decimal, and the
 * calling method rounds or converts it to its own type. Text that cannot be read gives zero, while
 * a number outside the target's range raises the overflow error.
 */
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

// The settings' thousands separator ("." or ",") standing only between
// groups of three digits after a first group of one to three that does not
// start with 0: "1,234", "12,345,678" (not "1,5", "1,2345" or "0,500").
bool GruposDeMiles(const QString &t, const vb::Regional &r)
{
    // Under settings that group thousands with some other character, such as a blank, no text
    // counts as grouped here and readTyped goes on to count the separators.
    const QChar miles = r.thousands;
    if ((miles != QLatin1Char('.') && miles != QLatin1Char(',')) || !t.contains(miles))
        return false;
    qsizetype i = 0, fin = t.size();
    // i and fin close in on the first and last digit, so "$ 1,234" is judged by "1,234" alone.
    while (i < fin && !t.at(i).isDigit())
        ++i;
    while (fin > i && !t.at(fin - 1).isDigit())
        --fin;
    // Sign, currency symbol and blanks may stand around the digits, never a separator.
    for (qsizetype k = 0; k < t.size(); ++k)
        if ((k < i || k >= fin) && (t.at(k) == QLatin1Char('.') || t.at(k) == QLatin1Char(',')))
            return false;
    const QStringView cifras = QStringView(t).mid(i, fin - i);
    const auto grupos = cifras.split(miles);
    if (grupos.size() < 2 || grupos.front().isEmpty() || grupos.front().size() > 3
        || grupos.front().front() == QLatin1Char('0'))
        return false;
    for (qsizetype k = 0; k < grupos.size(); ++k) {
        // This also rejects a mark between the digits, as in "1-2,345", which the trimming at both
        // ends cannot reach.
        for (QChar c : grupos[k])
            if (!c.isDigit())
                return false;
        if (k > 0 && grupos[k].size() != 3)
            return false;
    }
    return true;
}

// Reads a typed number by the rule in the header.
bool readTyped(const QString &text, vb::detail::Dec &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const qsizetype dots = t.count(QLatin1Char('.'));
    const qsizetype commas = t.count(QLatin1Char(','));
    // These defaults hold for what no branch below claims: a single "." is the decimal separator,
    // and several "," group thousands.
    QChar decimal = QLatin1Char('.'), thousands = QLatin1Char(',');
    if (dots > 0 && commas > 0) {
        const bool commaLast = t.lastIndexOf(QLatin1Char(',')) > t.lastIndexOf(QLatin1Char('.'));
        decimal = commaLast ? QLatin1Char(',') : QLatin1Char('.');
        thousands = commaLast ? QLatin1Char('.') : QLatin1Char(',');
    } else if (GruposDeMiles(t, vb::CurrentRegional())) {
        thousands = vb::CurrentRegional().thousands;
        decimal = thousands == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    } else if (commas == 1 || dots > 1) {
        decimal = QLatin1Char(',');
        thousands = QLatin1Char('.');
    }
    // A copy of the settings carries the chosen separators, so the program's own regional settings
    // stay as they are.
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

QString UtilTexto::TextoValor(const QVariant &value)
{
    // A typed but null double skips CStr, which would show it as 0, and goes through ValorCampo
    // instead.
    const int tipo = value.metaType().id();
    if ((tipo == QMetaType::Double || tipo == QMetaType::Float) && !value.isNull())
        return vb::CStr(value.toDouble());
    return ValorCampo(value).toString();
}

vb::Moneda UtilTexto::TextoAMoneda(const QString &text)
{
    vb::detail::Dec d;
    if (!readTyped(text, d))
        return vb::Moneda();
    qint64 raw = 0;
    // Money is a whole count of ten-thousandths, so "1.5" becomes raw 15000. A tie in the fifth
    // decimal goes to the even neighbour: 0.00005 gives raw 0 and 0.00015 gives raw 2.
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
    // The range is tested after rounding: 2147483647.4 still fits, but 2147483647.5 rounds to
    // 2147483648 and overflows. Ties go to even, so 2.5 gives 2 and 3.5 gives 4.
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
    // Each item works on what the earlier ones left, so order can matter: removing "-" and then
    // "ab" from "a-b" leaves nothing, the other way round leaves "ab".
    for (const QString &q : quitar) {
        if (!q.isEmpty())
            out.remove(q);
    }
    return out;
}

int UtilTexto::CuentaPalabras(const QString &text)
{
    // Built once and reused. Only these four characters separate words; a non-breaking space does
    // not. Skipping empty parts keeps blanks at either end from counting, and a blank text gives
    // 0.
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n]+"));
    return int(text.split(blanks, Qt::SkipEmptyParts).size());
}

QString UtilTexto::CortaTexto(const QString &text, int n)
{
    // QString::left returns the whole text for a negative count, hence the test.
    return n <= 0 ? QString() : text.left(n);
}

QString UtilTexto::BarraFinal(const QString &folder)
{
    // Folders written by the suite's other programs use "\"; here "/" is
    // the only separator.
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty folder stays empty; adding the separator would turn it into the root "/".
    if (f.isEmpty())
        return f;
    // Stopping at one character keeps the root: "//" ends as "/", and "C:\datos\\" becomes
    // "C:/datos/".
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}

QString UtilTexto::ReemplazaTexto(const QString &text, const QString &buscar, const QString &poner)
{
    // Qt finds an empty search text at every position and would insert poner between all the
    // characters.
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
    // Only the space character is cut, and only at the end; tabs and leading blanks stay.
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
    // Any time of day in the text is dropped here, so only the date is offered.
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
