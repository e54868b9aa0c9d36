#include "replication/ScriptSql.h"

#include "platform/sqltext/AsciiText.h"
#include "platform/sqltext/SqlTokenizer.h"
#include "platform/util/Cp1252.h"
#include "platform/vb/Format.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace scriptsql {

namespace {

const QByteArray kMarcaUtf8("\xEF\xBB\xBF");
const QChar kMarca(0xFEFF);

// A file that begins with the UTF-8 mark is UTF-8 (the mark kept, as
// U+FEFF, for the line rule); so is one without the mark whose letters
// beyond ASCII are all valid UTF-8 (an editor's default), which text in
// Windows-1252 never is in practice ("ñ" alone is no UTF-8). Any other is
// Windows-1252.
QString Decodifica(const QByteArray &bytes)
{
    const bool marca = bytes.startsWith(kMarcaUtf8);
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if (marca || !ascii) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString texto = utf8.decode(marca ? bytes.mid(kMarcaUtf8.size()) : bytes);
        if (!utf8.hasError())
            return marca ? kMarca + texto : texto;
    }
    return util::FromCp1252(bytes);
}

} // namespace

namespace {

// Cut as util::LineasDeTexto cuts: CR LF, LF or a lone CR ends a line; a
// last line without an end counts.
std::vector<QStringView> Lineas(QStringView texto)
{
    std::vector<QStringView> lineas;
    const char16_t *d = texto.utf16();
    const qsizetype n = texto.size();
    lineas.reserve(std::size_t(std::count(d, d + n, u'\n')) + 1);
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] != u'\r' && d[i] != u'\n')
            continue;
        lineas.emplace_back(d + inicio, i - inicio);
        if (d[i] == u'\r' && i + 1 < n && d[i + 1] == u'\n')
            ++i;
        inicio = i + 1;
    }
    if (inicio < n)
        lineas.emplace_back(d + inicio, n - inicio);
    return lineas;
}

} // namespace

TextoScript LeeTexto(const QByteArray &bytes)
{
    TextoScript t;
    const char *d = bytes.constData();
    const qsizetype n = bytes.size();
    // An OR of every byte, which the compiler does many at a time: an
    // ASCII file (most scripts) is widened as it is, in one piece.
    uchar bits = 0;
    for (qsizetype i = 0; i < n; ++i)
        bits |= uchar(d[i]);
    t.texto = bits >= 0x80 ? Decodifica(bytes) : QString::fromLatin1(bytes);
    t.lineas = Lineas(t.texto);
    return t;
}

bool LectorScript::Abre(const QString &ruta)
{
    // Opened afresh (a retried step opens it again).
    archivo_.close();
    buf_.clear();
    bloque_ = 0;
    at_ = 0;
    fin_ = false;
    ascii_ = true;
    utf8_ = marca_ = false;
    archivo_.setFileName(ruta);
    if (!archivo_.open(QIODevice::ReadOnly))
        return false;
    // First read: ASCII or not, the lines, and whether the letters past
    // ASCII are valid UTF-8 (from after the mark, when there is one).
    QStringDecoder utf8(QStringConverter::Utf8);
    bool primero = true, cr = false, abierta = false;
    lineas_ = 0;
    for (;;) {
        const QByteArray b = archivo_.read(1 << 20);
        if (b.isEmpty())
            break;
        const char *d = b.constData();
        const qsizetype n = b.size();
        uchar bits = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char c = d[i];
            bits |= uchar(c);
            if (c == '\n') {
                if (!cr)
                    ++lineas_;
                cr = false;
                abierta = false;
            } else if (c == '\r') {
                ++lineas_;
                cr = true;
                abierta = false;
            } else {
                cr = false;
                abierta = true;
            }
        }
        QByteArrayView resto(b);
        if (primero && b.startsWith(kMarcaUtf8)) {
            marca_ = true;
            resto = resto.sliced(kMarcaUtf8.size());
        }
        primero = false;
        if (bits >= 0x80 || marca_)
            ascii_ = false;
        if (!ascii_)
            const QString descartado = utf8.decode(resto);  // read for its errors alone
    }
    if (abierta)
        ++lineas_;
    if (archivo_.error() != QFileDevice::NoError)
        return false;
    utf8_ = !ascii_ && !utf8.hasError();
    marca_ = marca_ && utf8_;
    Ir(0);
    return true;
}

void LectorScript::Ir(qint64 posicion)
{
    if (posicion >= bloque_ && posicion <= bloque_ + buf_.size()) {
        at_ = qsizetype(posicion - bloque_);
        return;
    }
    archivo_.seek(posicion);
    buf_.clear();
    bloque_ = posicion;
    at_ = 0;
    fin_ = false;
}

bool LectorScript::Llena()
{
    if (fin_)
        return false;
    // What was read is dropped; a line not yet ended is kept at the head.
    buf_.remove(0, at_);
    bloque_ += at_;
    at_ = 0;
    archivo_.seek(bloque_ + buf_.size());
    const QByteArray mas = archivo_.read(1 << 20);
    if (mas.isEmpty()) {
        fin_ = true;
        return false;
    }
    buf_ += mas;
    return true;
}

QString LectorScript::Decodifica(QByteArrayView bytes, qint64 inicio) const
{
    if (ascii_)
        return QString::fromLatin1(bytes);
    if (!utf8_)
        return util::FromCp1252(bytes.toByteArray());
    if (inicio == 0 && marca_)
        return kMarca + QString::fromUtf8(bytes.sliced(kMarcaUtf8.size()));
    return QString::fromUtf8(bytes);
}

bool LectorScript::Linea(QString &linea)
{
    for (;;) {
        const char *d = buf_.constData();
        const qsizetype n = buf_.size();
        qsizetype i = at_;
        while (i < n && d[i] != '\r' && d[i] != '\n')
            ++i;
        // A CR at the end of what is read may be followed by its LF.
        if (i < n && !(d[i] == '\r' && i + 1 == n && !fin_)) {
            const qint64 inicio = Posicion();
            linea = Decodifica(QByteArrayView(d + at_, i - at_), inicio);
            at_ = i + (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n' ? 2 : 1);
            return true;
        }
        if (!Llena()) {
            if (at_ >= buf_.size())
                return false;
            // the last line, without an end (or a CR at the file's end)
            const qsizetype fin = buf_.endsWith('\r') ? buf_.size() - 1 : buf_.size();
            linea = Decodifica(QByteArrayView(buf_.constData() + at_, fin - at_), Posicion());
            at_ = buf_.size();
            return true;
        }
    }
}

void Lexico::Lee(QStringView linea)
{
    const char16_t *d = reinterpret_cast<const char16_t *>(linea.utf16());
    const qsizetype n = linea.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        switch (estado_) {
        case Estado::Fuera:
            if (c == u'\'')
                estado_ = Estado::Literal;
            else if (c == u'"')
                estado_ = Estado::Nombre;
            else if (c == u'[')
                estado_ = Estado::Corchete;
            else if (c == u'-' && i + 1 < n && d[i + 1] == u'-')
                return;  // to the line's end
            else if (c == u'/' && i + 1 < n && d[i + 1] == u'*') {
                estado_ = Estado::Comentario;
                anidado_ = 1;
                ++i;
            }
            break;
        case Estado::Literal:
        case Estado::Nombre:
        case Estado::Corchete: {
            const char16_t cierre = estado_ == Estado::Literal ? u'\'' : estado_ == Estado::Nombre ? u'"' : u']';
            if (c == cierre) {
                if (i + 1 < n && d[i + 1] == cierre)
                    ++i;  // doubled: part of the text
                else
                    estado_ = Estado::Fuera;
            }
            break;
        }
        case Estado::Comentario:
            if (c == u'/' && i + 1 < n && d[i + 1] == u'*') {
                ++anidado_;
                ++i;
            } else if (c == u'*' && i + 1 < n && d[i + 1] == u'/') {
                ++i;
                if (--anidado_ == 0)
                    estado_ = Estado::Fuera;
            }
            break;
        }
    }
}

bool Lexico::EmpiezaFila(QStringView linea)
{
    qsizetype k = 0;
    while (k < linea.size() && linea[k].isSpace())
        ++k;
    for (const char *w : {"INSERT", "BEGIN", "COMMIT", "ROLLBACK", "SET"}) {
        const QLatin1StringView p(w);
        if (linea.size() - k >= p.size() && ado::EqualsIgnoreCase(linea.mid(k, p.size()), p)
            && (linea.size() - k == p.size() || !(linea[k + p.size()].isLetterOrNumber() || linea[k + p.size()] == u'_')))
            return true;
    }
    return false;
}

QStringList LeeLineas(const QByteArray &bytes)
{
    const TextoScript t = LeeTexto(bytes);
    QStringList lineas;
    lineas.reserve(qsizetype(t.lineas.size()));
    for (QStringView l : t.lineas)
        lineas << l.toString();
    return lineas;
}

QStringView QuitaMarcaUtf8(QStringView linea)
{
    static const QString marca = QStringLiteral("\u00EF\u00BB\u00BF");
    // Both marks begin past ASCII: a line that begins with an ASCII letter
    // (nearly every line) has neither.
    const QStringView t = linea.trimmed();
    if (t.isEmpty() || t.front().unicode() < 0x80)
        return linea;
    if (t.startsWith(marca, Qt::CaseInsensitive))
        return t.mid(marca.size());
    if (t.startsWith(kMarca))
        return t.mid(1);
    return linea;
}

// The line itself when it has no mark (its text shared, not copied).
QString QuitaMarcaUtf8(const QString &linea)
{
    const QStringView sin = QuitaMarcaUtf8(QStringView(linea));
    return sin.size() == linea.size() ? linea : sin.toString();
}

bool EsSeparadorLote(QStringView linea)
{
    const QStringView t = linea.trimmed();
    return ado::EqualsIgnoreCase(t, QLatin1StringView("GO")) || t == QLatin1String("/");
}

bool EsSeparadorLinea(const QString &linea)
{
    static const QRegularExpression re(QStringLiteral("^GO(\\s+\\d+)?$"), QRegularExpression::CaseInsensitiveOption);
    const QString t = linea.trimmed();
    // The plain GO of nearly every separator, and the lines that cannot be
    // one, without the expression.
    if (ado::EqualsIgnoreCase(t, QLatin1StringView("GO")))
        return true;
    if (!ado::EqualsIgnoreCase(QStringView(t).left(2), QLatin1StringView("GO")))
        return false;
    return re.match(t).hasMatch();
}

namespace {

using ado::SqlToken;

bool EsPalabra(const SqlToken &t, const char *w)
{
    return t.isWord(QLatin1StringView(w));
}

bool EsParteDeNombre(const SqlToken &t)
{
    return t.kind == SqlToken::Word || t.kind == SqlToken::Name;
}

// Exempt by its whole name, as written alone (no database or owner).
bool Exento(const QString &verbo, const std::vector<QString> &partes)
{
    struct Caso {
        const char *comando;
        const char *tabla;
    };
    static const Caso exentos[] = {
        {"TRUNCATE", "AC_VentasFormTStock"},
        {"TRUNCATE", "MA_CUENTAS_SALDOS"},
        {"DROP", "#TTEmp"},
    };
    if (partes.size() != 1)
        return false;
    for (const Caso &e : exentos)
        if (verbo.compare(QLatin1String(e.comando), Qt::CaseInsensitive) == 0
            && partes[0].compare(QLatin1String(e.tabla), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString Guardado(const QString &texto, int profundidad);

// Text that SQLite would read after the first "*/" of a comment SQL Server
// nests: the engine may end the comment there.
QString TrasCierreNoAnidado(const QString &comentario)
{
    if (!comentario.startsWith(QLatin1String("/*")) || !comentario.mid(2).contains(QLatin1String("/*")))
        return QString();
    const qsizetype cierre = comentario.indexOf(QLatin1String("*/"), 2);
    return cierre < 0 ? QString() : comentario.mid(cierre + 2);
}

QString Guardado(const QString &texto, int profundidad)
{
    // Text nested deeper than any script needs is judged by its words alone.
    if (profundidad > 4) {
        for (const char *v : {"DROP", "TRUNCATE"})
            if (texto.contains(QLatin1String(v), Qt::CaseInsensitive))
                return QString::fromLatin1(v) + QStringLiteral(" TABLE");
        return QString();
    }
    const std::vector<SqlToken> todos = ado::TokenizeSql(texto);
    std::vector<SqlToken> t;
    bool ejecutaTexto = false;
    QStringList literales;
    for (const SqlToken &k : todos) {
        if (k.kind == SqlToken::Comment) {
            const QString resto = TrasCierreNoAnidado(k.text);
            if (!resto.isEmpty()) {
                const QString c = Guardado(resto, profundidad + 1);
                if (!c.isEmpty())
                    return c;
            }
        }
        if (!k.significant())
            continue;
        if (EsPalabra(k, "EXEC") || EsPalabra(k, "EXECUTE") || EsPalabra(k, "sp_executesql"))
            ejecutaTexto = true;
        if (k.kind == SqlToken::String)
            literales << k.stringValue();
        t.push_back(k);
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool drop = EsPalabra(t[i], "DROP");
        if (!drop && !EsPalabra(t[i], "TRUNCATE"))
            continue;
        if (i + 1 >= t.size() || !EsPalabra(t[i + 1], "TABLE"))
            continue;
        const QString comando = t[i].text + QLatin1Char(' ') + t[i + 1].text;
        std::size_t j = i + 2;
        if (drop && j + 1 < t.size() && EsPalabra(t[j], "IF") && EsPalabra(t[j + 1], "EXISTS"))
            j += 2;
        if (j >= t.size() || !EsParteDeNombre(t[j]))
            return comando;  // no name to judge it by
        // Each object of the list on its own.
        for (;;) {
            std::vector<QString> partes;
            QString escrito;
            while (j < t.size() && (EsParteDeNombre(t[j]) || t[j].kind == SqlToken::Dot)) {
                if (t[j].kind != SqlToken::Dot)
                    partes.push_back(t[j].nameText());
                escrito += t[j].text;
                ++j;
            }
            if (!Exento(t[i].text, partes))
                return comando + QLatin1Char(' ') + escrito;
            if (!drop || j >= t.size() || t[j].kind != SqlToken::Comma)
                break;
            ++j;
        }
    }
    // Text run as a statement of its own.
    if (ejecutaTexto) {
        const QStringList textos = literales + QStringList{literales.join(QString())};
        for (const QString &l : textos) {
            const QString c = Guardado(l, profundidad + 1);
            if (!c.isEmpty())
                return c;
        }
    }
    return QString();
}

} // namespace

QString ComandoQuePideClave(const QString &texto)
{
    // Every guarded command is written with one of these words (a text run
    // by EXEC too): a batch without them is not read token by token.
    static const QLatin1StringView palabras[] = {QLatin1StringView("DROP"), QLatin1StringView("TRUNCATE"),
                                                  QLatin1StringView("EXEC")};
    const bool ascii = ado::ascii::IsAscii(texto);
    const bool alguna = std::any_of(std::begin(palabras), std::end(palabras), [&](QLatin1StringView w) {
        return ascii ? ado::ascii::Contains(texto, w) : texto.contains(w, Qt::CaseInsensitive);
    });
    return alguna ? Guardado(texto, 0) : QString();
}

namespace {

bool LetraDePalabra(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// The expression's answer for a line of ASCII characters, without it: it is
// asked of every line of a script before anything runs.
bool PalabraDeTransaccion(QStringView linea)
{
    static const QLatin1StringView palabras[] = {
        QLatin1StringView("TRAN"),       QLatin1StringView("TRANSACTION"), QLatin1StringView("COMMIT"),
        QLatin1StringView("ROLLBACK"),   QLatin1StringView("SAVEPOINT"),   QLatin1StringView("RELEASE"),
        QLatin1StringView("XACT_ABORT"), QLatin1StringView("XACT_STATE"),  QLatin1StringView("@@TRANCOUNT"),
    };
    const char16_t *a = reinterpret_cast<const char16_t *>(linea.utf16());
    const qsizetype n = linea.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = a[i] >= u'a' && a[i] <= u'z' ? char16_t(a[i] - 32) : a[i];
        if (c != u'T' && c != u'C' && c != u'R' && c != u'S' && c != u'X' && c != u'@')
            continue;
        // Every word ends with a letter: the boundary after it is a
        // character outside words or the end. The one before a letter is
        // the start or a character outside words; before "@" (outside
        // words itself) it is a character of a word.
        const bool antesPalabra = i > 0 && LetraDePalabra(a[i - 1]);
        if (c == u'@' ? !antesPalabra : antesPalabra)
            continue;
        for (const QLatin1StringView &p : palabras) {
            const qsizetype fin = i + p.size();
            if (uchar(p[0].toLatin1()) == c && fin <= n && (fin == n || !LetraDePalabra(a[fin]))
                && ado::EqualsIgnoreCase(QStringView(a + i, p.size()), p))
                return true;
        }
    }
    return false;
}

} // namespace

namespace {

// Every word holds one of these: a line without them (nearly every line)
// is not read letter by letter.
const QLatin1StringView kPartesDeTransaccion[] = {
    QLatin1StringView("TRAN"),      QLatin1StringView("COMMIT"),  QLatin1StringView("ROLLBACK"),
    QLatin1StringView("SAVEPOINT"), QLatin1StringView("RELEASE"), QLatin1StringView("XACT_"),
};

} // namespace

bool ManejaTransacciones(const std::vector<QStringView> &lineas)
{
    static const QRegularExpression palabras(
        QStringLiteral("\\b(TRAN|TRANSACTION|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|XACT_ABORT|XACT_STATE|@@TRANCOUNT)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const auto &partes = kPartesDeTransaccion;
    for (QStringView l : lineas) {
        // Past ASCII the expression answers by its own case rules.
        if (!ado::ascii::IsAscii(l)) {
            if (palabras.match(l).hasMatch())
                return true;
            continue;
        }
        if (std::any_of(std::begin(partes), std::end(partes),
                        [&](QLatin1StringView p) { return ado::ascii::Contains(l, p); })
            && PalabraDeTransaccion(l))
            return true;
    }
    return false;
}

bool ManejaTransacciones(QStringView linea)
{
    if (ado::ascii::IsAscii(linea)) {
        const auto &partes = kPartesDeTransaccion;
        return std::any_of(std::begin(partes), std::end(partes),
                           [&](QLatin1StringView p) { return ado::ascii::Contains(linea, p); })
            && PalabraDeTransaccion(linea);
    }
    return ManejaTransacciones(std::vector<QStringView>{linea});
}

bool ManejaTransacciones(const TextoScript &script)
{
    // An ASCII file none of whose lines can hold a word (none holds a line
    // end) is answered by looking through it whole, once for each part.
    if (ado::ascii::IsAscii(script.texto)
        && std::none_of(std::begin(kPartesDeTransaccion), std::end(kPartesDeTransaccion),
                        [&](QLatin1StringView p) { return ado::ascii::Contains(script.texto, p); }))
        return false;
    return ManejaTransacciones(script.lineas);
}

QString ReemplazaMarcadores(const QString &texto, const QDateTime &ahora, const QString &baseDatos,
                            const data::DialectoSql &dialecto)
{
    if (!texto.contains(QLatin1Char('<')))
        return texto;
    const QString fecha = dialecto.FormatoFecha();
    const QDate hoy = ahora.date();
    const QDate primero(hoy.year(), hoy.month(), 1);
    QString t = texto;
    t.replace(QLatin1String("<DATE>"), hoy.toString(fecha), Qt::CaseInsensitive);
    t.replace(QLatin1String("<NOW>"), ahora.toString(dialecto.FormatoFechaHora()), Qt::CaseInsensitive);
    t.replace(QLatin1String("<DATE+YEAR>"), primero.addYears(1).toString(fecha), Qt::CaseInsensitive);
    t.replace(QLatin1String("<DATE-YEAR>"), primero.addYears(-1).toString(fecha), Qt::CaseInsensitive);
    t.replace(QLatin1String("<DATABASE>"), baseDatos.toUpper(), Qt::CaseInsensitive);
    return t;
}

QString NombreLog(const QTime &hora)
{
    return QStringLiteral("Script%1%2%3.TXT").arg(hora.hour()).arg(hora.minute()).arg(hora.second());
}

QString BloqueLogInicio(const QDateTime &momento, long nativo, const QString &descripcion)
{
    static const QString crlf = QStringLiteral("\r\n");
    const QString asteriscos = QString(112, QLatin1Char('*'));
    return asteriscos + crlf + vb::Format(momento.date(), QStringLiteral("Short Date")) + QStringLiteral(" - ")
        + vb::Format(momento.time(), QStringLiteral("Long Time")) + crlf + QStringLiteral("  Error ")
        + QString::number(nativo) + QLatin1Char(' ') + descripcion + crlf + asteriscos + crlf;
}

QString BloqueLogFin()
{
    return QStringLiteral("\r\n") + QString(112, QLatin1Char('*')) + QStringLiteral("\r\n");
}

QString BloqueLog(const QDateTime &momento, long nativo, const QString &descripcion, const QString &texto)
{
    return BloqueLogInicio(momento, nativo, descripcion) + texto + BloqueLogFin();
}

bool ErrorEsperado(long nativo)
{
    switch (nativo) {
    case 208:
    case 1913:
    case 1779:
    case 1781:
    case 2714:
    case 2729:
        return true;
    default:
        return false;
    }
}

QString VistaCuentasConfidencial()
{
    return QStringLiteral("CREATE VIEW dbo.SS_MA_CUENTAS ") + QStringLiteral(" AS ")
        + QStringLiteral(" SELECT MA_CUENTAS.* ") + QStringLiteral(" FROM MA_CUENTAS_USUARIOS INNER JOIN ")
        + QStringLiteral(" MA_CUENTAS ON  ") + QStringLiteral(" MA_CUENTAS_USUARIOS.Cuenta = MA_CUENTAS.CODIGO INNER  ")
        + QStringLiteral(" Join TA_USUARIOS ON ") + QStringLiteral(" MA_CUENTAS_USUARIOS.GrupoUser = TA_USUARIOS.Grupo  ")
        + QStringLiteral(" Where (TA_USUARIOS.Nombre = SYSTEM_USER)");
}

QString VistaCuentasSimple()
{
    return QStringLiteral("CREATE VIEW dbo.SS_MA_CUENTAS ") + QStringLiteral(" AS ") + QStringLiteral(" SELECT * ")
        + QStringLiteral(" FROM MA_CUENTAS");
}

} // namespace scriptsql
