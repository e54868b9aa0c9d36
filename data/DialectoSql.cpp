/*
 * Writes the literals, page and count queries and connection strings that change with the database
 * engine, and reads dates strictly from text. Para hands out one shared object per engine; the
 * base class writes the general form and takes its date pattern from the derived dialect, while
 * the Oracle dialect writes its own date literals, queries and connection string. Sources,
 * conditions and sort orders enter the statements as ready SQL text. In the date half,
 * LeeFechaEstricta calls LeeFecha, which picks a reader by the characters in the text and then
 * checks calendar and clock before giving anything back.
 */
#include "data/DialectoSql.h"

#include "data/CadenaConexion.h"
#include "data/FechaEstricta.h"
#include "platform/sqltext/SqlTokenizer.h"
#include "platform/vb/Conversion.h"

#include <QRegularExpression>
#include <cmath>

namespace data {

// ---------------------------------------------------------------- literals

QString DialectoSql::LiteralNumero(double valor)
{
    // Infinity and NaN would print as words, which are no SQL number, so they become 0.
    if (!std::isfinite(valor))
        return QStringLiteral("0");
    // Fixed notation never yields an exponent, and the decimal mark is a point in any locale. With
    // ten decimals, 2.5 gives 2.5000000000 and is trimmed to 2.5; 100 gives 100.0000000000, loses
    // its zeros down to the point and then the point. The zeros of 100 itself stay because the
    // point stops the loop.
    QString s = QString::number(valor, 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative such as -1e-12 rounds to -0.0000000000 and is trimmed to -0.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// Each quote inside is doubled before the outer pair is added, so O'Neil becomes 'O''Neil' and an
// empty text becomes ''.
QString DialectoSql::LiteralTexto(const QString &texto)
{
    QString s = texto;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

const DialectoSql &DialectoSql::Para(Motor m)
{
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // and must not delete it.
    static const DialectoSqlServer sqlServer;
    static const DialectoEmbebido embebido;
    static const DialectoOracle oracle;
    switch (m) {
    case Motor::Oracle:
        return oracle;
    case Motor::Embebido:
        return embebido;
    case Motor::SqlServer:
        break;
    }
    return sqlServer;
}

// ------------------------------------------------------------ date forms

QString DialectoSql::LiteralFecha(const QDateTime &fecha) const
{
    // The pattern is the derived dialect's: '20240305 14:07:09' for SQL Server, '2024-03-05
    // 14:07:09' for the embedded engine. An invalid date formats as an empty text and gives ''.
    return QLatin1Char('\'') + fecha.toString(FormatoFechaHora()) + QLatin1Char('\'');
}

// SQL Server reads yyyyMMdd the same way under any language or DATEFORMAT setting; a form with
// separators can have day and month swapped.
QString DialectoSqlServer::FormatoFecha() const { return QStringLiteral("yyyyMMdd"); }
QString DialectoSqlServer::FormatoFechaHora() const { return QStringLiteral("yyyyMMdd HH:mm:ss"); }
QString DialectoEmbebido::FormatoFecha() const { return QStringLiteral("yyyy-MM-dd"); }
QString DialectoEmbebido::FormatoFechaHora() const { return QStringLiteral("yyyy-MM-dd HH:mm:ss"); }
QString DialectoOracle::FormatoFecha() const { return QStringLiteral("dd/MM/yyyy"); }
QString DialectoOracle::FormatoFechaHora() const { return QStringLiteral("dd/MM/yyyy HH:mm:ss"); }

QString DialectoOracle::LiteralFecha(const QDateTime &fecha) const
{
    // The Qt pattern and the Oracle mask describe the same layout in two notations, so a change to
    // FormatoFechaHora needs the same change in the mask.
    return QStringLiteral("TO_DATE('") + fecha.toString(FormatoFechaHora())
        + QStringLiteral("','DD/MM/YYYY HH24:MI:SS')");
}

// ---------------------------------------------------------------- searches

QString DialectoSql::PatronContiene(const QString &texto)
{
    // The percent signs are added before quoting so that they fall inside the literal: ab gives
    // LIKE '%ab%'. The leading blank lets the result follow a column name directly.
    return QStringLiteral(" LIKE ") + LiteralTexto(QLatin1Char('%') + texto + QLatin1Char('%'));
}

// ------------------------------------------------------------- grid pages

namespace {

QString donde(const QString &condiciones)
{
    return condiciones.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condiciones;
}

// The alias a source is written with ("dbo.V_X T", "V_X AS T"), "" when it
// has none or is more than a name and its alias.
QString aliasDeFuente(const QString &desde)
{
    std::vector<ado::SqlToken> t;
    for (ado::SqlToken &k : ado::TokenizeSql(desde))
        if (k.significant())
            t.push_back(std::move(k));
    // The index is checked first, so asking past the last token is simply false.
    auto nombre = [&](size_t j) {
        return j < t.size() && (t[j].kind == ado::SqlToken::Word || t[j].kind == ado::SqlToken::Name);
    };
    // A source that opens with a parenthesis, such as a subquery, stops here.
    if (!nombre(0))
        return QString();
    // Steps over the dotted parts of the name. For dbo.V_X T the tokens are dbo, point, V_X, T: i
    // goes from 1 to 3 and rests on the alias.
    size_t i = 1;
    while (i + 1 < t.size() && t[i].kind == ado::SqlToken::Dot && nombre(i + 1))
        i += 2;
    if (i < t.size() && t[i].isWord(QLatin1StringView("AS")))
        ++i;
    // The alias has to be the very last token. A bare V_X has nothing at i, and a join or a list
    // of tables has more after it; both give "".
    if (i + 1 != t.size() || !nombre(i) || t[i].isWord(QLatin1StringView("WITH")))
        return QString();
    return t[i].text;
}

} // namespace

// With salto 40 and hasta 60 the inner query numbers the first 60 rows and the outer one keeps 41
// to 60. SQL Server accepts ORDER BY inside a derived table only together with TOP, and rejects a
// negative TOP, hence the qMax. p.orden must not be empty, since it follows ORDER BY twice.
QString DialectoSql::SentenciaPaginaNumerada(const PaginaNumerada &p) const
{
    // The rows up to the end of the page, numbered in the page order; the
    // outer ORDER BY is the number, never a select-list alias.
    return QStringLiteral("SELECT ") + p.lista + QStringLiteral(" FROM (SELECT TOP ") + QString::number(qMax(0LL, p.hasta)) +
           QStringLiteral(" *, ROW_NUMBER() OVER (ORDER BY ") + p.orden + QStringLiteral(") AS QV_FILA FROM ") + p.desde +
           donde(p.condiciones) + QStringLiteral(" ORDER BY ") + p.orden + QStringLiteral(") AS Paginacion WHERE QV_FILA > ") +
           QString::number(p.salto) + QStringLiteral(" ORDER BY QV_FILA");
}

QString DialectoOracle::SentenciaPaginaNumerada(const PaginaNumerada &p) const
{
    // A source with its own alias keeps it: a second one after it is not
    // Oracle's syntax.
    const QString alias = aliasDeFuente(p.desde);
    // Oracle does not take a bare * beside another column, so the star is qualified with the
    // source's alias, or with Q when it has none. The number is filtered one level further out
    // because a window function cannot stand in the WHERE of its own query.
    return QStringLiteral("SELECT ") + p.lista + QStringLiteral(" FROM (SELECT * FROM (SELECT ") +
           (alias.isEmpty() ? QStringLiteral("Q") : alias) + QStringLiteral(".*, ROW_NUMBER() OVER (ORDER BY ") + p.orden +
           QStringLiteral(") AS QV_FILA FROM ") + p.desde + (alias.isEmpty() ? QStringLiteral(" Q") : QString()) +
           donde(p.condiciones) +
           QStringLiteral(") WHERE QV_FILA > ") + QString::number(p.salto) + QStringLiteral(" AND QV_FILA <= ") +
           QString::number(p.hasta) + QStringLiteral(")  Paginacion ORDER BY QV_FILA");
}

// The result never exceeds tope: with tope 1001, a table of a million rows counts as 1001.
QString DialectoSql::SentenciaCuentaAcotada(const QString &desde, const QString &condiciones, const QString &clave,
                                            const QString &tope) const
{
    // Which rows the TOP keeps does not matter to their number.
    return QStringLiteral("SELECT COUNT(*) FROM (SELECT TOP ") + tope + QLatin1Char(' ') + clave +
           QStringLiteral(" FROM ") + desde + donde(condiciones) + QStringLiteral(") AS Cuenta");
}

QString DialectoOracle::SentenciaCuentaAcotada(const QString &desde, const QString &condiciones, const QString &,
                                               const QString &tope) const
{
    // ROWNUM is assigned before COUNT runs, so the limit works without an inner query and the key
    // column is not needed.
    const QString rownum = QStringLiteral("ROWNUM <= ") + tope;
    return QStringLiteral("SELECT COUNT(*) FROM ") + desde + QStringLiteral(" WHERE ") +
           (condiciones.trimmed().isEmpty() ? rownum : condiciones + QStringLiteral(" AND ") + rownum);
}

// ------------------------------------------------------ connection strings

QString DialectoSql::Proveedor() const { return kProveedorSql; }
QString DialectoOracle::Proveedor() const { return kProveedorOracle; }

QString DialectoSql::CadenaConexion(const DatosConexion &d) const
{
    // d.extendido goes in as written after the last semicolon, so it must already be in key=value
    // form.
    return QStringLiteral("PROVIDER=") + ValorConexion(d.proveedor.isEmpty() ? Proveedor() : d.proveedor) +
           QStringLiteral(";Server=") + ValorConexion(d.servidor) + QStringLiteral(";Database =") +
           ValorConexion(d.base) + QStringLiteral(";UId=") + ValorConexion(d.usuario) + QStringLiteral(";Pwd=") +
           ValorConexion(d.clave) + QLatin1Char(';') + d.extendido;
}

QString DialectoOracle::CadenaConexion(const DatosConexion &d) const
{
    // Here d.base names the data source; d.servidor and d.extendido are not used.
    return QStringLiteral("Provider=") + (d.proveedor.isEmpty() ? Proveedor() : d.proveedor) +
           QStringLiteral(";Data Source=") + ValorConexion(d.base) + QStringLiteral(";User Id=") +
           ValorConexion(d.usuario) + QStringLiteral(";Password=") + ValorConexion(d.clave) + QLatin1Char(';');
}

namespace detail {

namespace {

bool esBlanco(char16_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool esDigito(char16_t c) { return c >= '0' && c <= '9'; }

// The forms read by hand: d/m/yyyy, d/m/yy, yyyy-mm-dd, each with an
// optional time, and yyyymmdd with a time; blanks around.
class Lector {
public:
    explicit Lector(QStringView t) : t_(t) {}

    // The first run of digits and the character after it choose the form. On failure f may be half
    // filled, so LeeFecha passes a scratch value.
    bool lee(FechaLeida &f)
    {
        blancos();
        const qsizetype desde = p_;
        const int n1 = digitos();
        if (p_ < t_.size() && t_[p_] == u'/') {
            if (n1 < 1 || n1 > 2)
                return false;
            f.dia = valor(desde, n1);
            if (!parte(u'/', 1, 2, f.mes) || p_ >= t_.size() || t_[p_] != u'/')
                return false;
            const qsizetype y = ++p_;
            const int ny = digitos();
            if (ny != 4 && ny != 2)
                return false;
            f.anio = valor(y, ny);
            // Two-digit years turn at 30: 29 is 2029 and 30 is 1930. leeConExpresiones has the
            // same rule and must change with it.
            if (ny == 2)
                f.anio += f.anio < 30 ? 2000 : 1900;
            // The result can be ignored: a malformed time leaves the cursor behind the date, and
            // the end check below refuses the leftover.
            horaOpcional(f);
        } else if (p_ < t_.size() && t_[p_] == u'-') {
            if (n1 != 4)
                return false;
            f.anio = valor(desde, 4);
            if (!parte(u'-', 2, 2, f.mes) || !parte(u'-', 2, 2, f.dia))
                return false;
            horaOpcional(f);
        } else {
            if (n1 != 8)
                return false;
            f.anio = valor(desde, 4);
            f.mes = valor(desde + 4, 2);
            f.dia = valor(desde + 6, 2);
            // The time is required here, so eight digits alone, such as 20240305, are not taken as
            // a date.
            if (!horaOpcional(f))
                return false;
        }
        blancos();
        return p_ == t_.size();
    }

private:
    void blancos()
    {
        while (p_ < t_.size() && esBlanco(t_[p_].unicode()))
            ++p_;
    }
    int digitos()
    {
        const qsizetype d = p_;
        while (p_ < t_.size() && esDigito(t_[p_].unicode()))
            ++p_;
        return int(p_ - d);
    }
    // Callers check the length of the run first and pass at most four digits, so v cannot overflow
    // however long the text is.
    int valor(qsizetype desde, int n) const
    {
        int v = 0;
        for (int i = 0; i < n; ++i)
            v = v * 10 + (t_[desde + i].unicode() - '0');
        return v;
    }
    // sep, then a run of min..max digits.
    bool parte(char16_t sep, int min, int max, int &v)
    {
        // A failure can leave the cursor past the separator; callers either give up or put it
        // back.
        if (p_ >= t_.size() || t_[p_] != sep)
            return false;
        ++p_;
        const qsizetype d = p_;
        const int n = digitos();
        if (n < min || n > max)
            return false;
        v = valor(d, n);
        return true;
    }
    // [ T]+ h[h]:mm[:ss[.f[f[f]]]]; on a mismatch nothing is taken.
    bool horaOpcional(FechaLeida &f)
    {
        const qsizetype antes = p_;
        FechaLeida h = f;
        bool hay = false;
        while (p_ < t_.size() && (t_[p_] == u' ' || t_[p_] == u'T')) {
            ++p_;
            hay = true;
        }
        const qsizetype d = p_;
        const int nh = digitos();
        // The comma stores the hour once its length is known to be right, then the minutes decide
        // the outcome.
        if (hay && nh >= 1 && nh <= 2 && (h.hora = valor(d, nh), parte(u':', 2, 2, h.minuto))) {
            const qsizetype sinSegundos = p_;
            if (parte(u':', 2, 2, h.segundo)) {
                const qsizetype sinFraccion = p_;
                int fraccion = 0;
                // The fraction is checked but dropped: 14:07:09.123 keeps second 9. With four
                // decimals the cursor returns to the point and lee refuses the text.
                if (!parte(u'.', 1, 3, fraccion))
                    p_ = sinFraccion;
            } else {
                p_ = sinSegundos;
                h.segundo = 0;
            }
            h.conHora = true;
            f = h;
            return true;
        }
        p_ = antes;
        return false;
    }

    QStringView t_;
    qsizetype p_ = 0;
};

// The same forms by regular expressions, for texts with characters beyond
// ASCII (other digits and blanks).
bool leeConExpresiones(QStringView texto, FechaLeida &f)
{
    static const QRegularExpression reDmy(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?)?\s*$)"));
    static const QRegularExpression reIso(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?)?\s*$)"));
    static const QRegularExpression reCompacto(QStringLiteral(
        R"(^\s*(\d{4})(\d{2})(\d{2})[ T]+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?\s*$)"));
    // The other two patterns both capture year, month, day in groups 1 to 3, and all three
    // patterns keep the time in 4 to 6, which lets the code below share the reading.
    QRegularExpressionMatch mt = reDmy.match(texto);
    if (mt.hasMatch()) {
        f.dia = mt.captured(1).toInt();
        f.mes = mt.captured(2).toInt();
        f.anio = mt.captured(3).toInt();
        if (mt.captured(3).size() == 2)
            f.anio += f.anio < 30 ? 2000 : 1900;
    } else {
        mt = reIso.match(texto);
        if (!mt.hasMatch())
            mt = reCompacto.match(texto);
        if (!mt.hasMatch())
            return false;
        f.anio = mt.captured(1).toInt();
        f.mes = mt.captured(2).toInt();
        f.dia = mt.captured(3).toInt();
    }
    f.conHora = !mt.captured(4).isEmpty();
    if (f.conHora) {
        f.hora = mt.captured(4).toInt();
        f.minuto = mt.captured(5).toInt();
        // Seconds that were not written capture as an empty text, which toInt turns into 0.
        f.segundo = mt.captured(6).toInt();
    }
    return true;
}

} // namespace

bool LeeFecha(QStringView texto, FechaLeida &f)
{
    // The shortest accepted form, 1/2/24, has 6 characters; 2024-03-05 14:07:09.123 has 23,
    // leaving room for a few extra separators. The trimmed view serves only this quick test, and
    // the readers get the whole text.
    const QStringView limpio = texto.trimmed();
    if (limpio.size() < 6 || limpio.size() > 26 || !limpio[0].isDigit())
        return false;
    bool ascii = true;
    for (QChar c : texto)
        ascii = ascii && c.unicode() < 0x80;
    FechaLeida leida;
    if (!(ascii ? Lector(texto).lee(leida) : leeConExpresiones(texto, leida)))
        return false;
    // The readers check only digit counts, so 31/02/2024 or an hour of 25 gets this far and is
    // refused here.
    if (!QDate::isValid(leida.anio, leida.mes, leida.dia))
        return false;
    if (leida.conHora && !QTime::isValid(leida.hora, leida.minuto, leida.segundo))
        return false;
    // Written only on success; after a failure the caller's value is unchanged.
    f = leida;
    return true;
}

} // namespace detail

std::optional<QDateTime> LeeFechaEstricta(const QString &texto, bool *tieneHora)
{
    detail::FechaLeida f;
    if (!detail::LeeFecha(texto, f))
        return std::nullopt;
    // tieneHora may be null, and it is left untouched when the text is not a date.
    if (tieneHora)
        *tieneHora = f.conHora;
    return vb::WallClock(QDate(f.anio, f.mes, f.dia), QTime(f.hora, f.minuto, f.segundo));
}

} // namespace data
