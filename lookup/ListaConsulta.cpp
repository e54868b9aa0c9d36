/*
 * Scans SQL text for its top-level words, then uses their positions to group a condition or to
 * split a statement into a head and a tail that typed conditions go between. Reconsulta does the
 * splitting once in Reinicia, collects one condition per Agrega call and joins the pieces afresh
 * in Sentencia, so the base text is never altered. The remaining functions are stateless rules for
 * table names, row colours, quantities and the program that opens a new record.
 */
#include "lookup/ListaConsulta.h"

#include "data/DialectoSql.h"
#include "lookup/PrefiltroConsulta.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Format.h"
#include "startup/ValoresInicio.h"

using util::UtilTexto;

namespace lookup {

namespace {

// The dot counts as part of a word, so a qualified name such as V_MA_ARTICULOS.DESCRIPCION comes
// out as one word.
bool Letra(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$') || c == QLatin1Char('.');
}

// Top-level words of a statement: outside literals, bracketed names and parentheses.
struct Palabra {
    qsizetype pos;
    QString texto;
};

// Positions refer to the text passed in, so callers can cut that same string with them. A doubled
// quote inside a literal closes it and reopens it at once, which leaves its words hidden. An
// unclosed literal or bracket runs to the end of the text.
QList<Palabra> PalabrasDeNivel(const QString &sql)
{
    QList<Palabra> out;
    int nivel = 0;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n && sql.at(i) != QLatin1Char('\''))
                ++i;
            ++i;
        } else if (c == QLatin1Char('[')) {
            while (i < n && sql.at(i) != QLatin1Char(']'))
                ++i;
            ++i;
        } else if (c == QLatin1Char('(')) {
            ++nivel;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --nivel;
            ++i;
        } else if (Letra(c)) {
            const qsizetype desde = i;
            while (i < n && Letra(sql.at(i)))
                ++i;
            if (nivel == 0)
                out << Palabra{desde, sql.mid(desde, i - desde)};
        } else {
            ++i;
        }
    }
    return out;
}

bool Igual(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Covers positions from desde up to, but not including, hasta. An OR inside parentheses is not in
// the list and so does not count.
bool TieneOrSuelto(const QList<Palabra> &palabras, qsizetype desde, qsizetype hasta)
{
    for (const Palabra &w : palabras)
        if (w.pos >= desde && w.pos < hasta && Igual(w.texto, "or"))
            return true;
    return false;
}

} // namespace

// AND binds tighter than OR: "a=1 or b=2" becomes "(a=1 or b=2)", while "(a=1 or b=2) and c=3"
// stays as it is.
QString CondicionAgrupada(const QString &condicion)
{
    if (!TieneOrSuelto(PalabrasDeNivel(condicion), 0, condicion.size()))
        return condicion;
    return QLatin1Char('(') + condicion.trimmed() + QLatin1Char(')');
}

QString NombreTablaDe(const QString &sql)
{
    const qsizetype p = sql.indexOf(QStringLiteral("from"), 0, Qt::CaseInsensitive);
    if (p < 0)
        return QString();
    // The search starts past "from" and the blank after it, or that blank would end the name. In
    // "select * from VT_CLIENTES where" p is 9, the search starts at 14 and finds the blank at 25.
    qsizetype q = sql.indexOf(QLatin1Char(' '), p + 5);
    if (q < 0)
        q = sql.size();
    return sql.mid(p + 4, q - (p + 4)).trimmed();
}

void Reconsulta::Reinicia(const QString &base, bool estrecha)
{
    base_ = base;
    condiciones_.clear();
    const QList<Palabra> palabras = PalabrasDeNivel(base);
    // Narrowed only when the view is read alone and by its own name: an
    // alias or a join would make its name unknown or its ID ambiguous.
    vista_.clear();
    // Only the first top-level "from" is examined. Any following word other than these four, such
    // as an alias or a second table, leaves vista_ empty and turns the prefilter off.
    for (qsizetype k = 0; estrecha && k + 1 < palabras.size(); ++k) {
        if (!Igual(palabras[k].texto, "from"))
            continue;
        const QString t = palabras[k + 1].texto;
        const bool sola = k + 2 >= palabras.size() || Igual(palabras[k + 2].texto, "with") ||
                          Igual(palabras[k + 2].texto, "where") || Igual(palabras[k + 2].texto, "order") ||
                          Igual(palabras[k + 2].texto, "group");
        if (sola && (Igual(t, "V_MA_ARTICULOS") || Igual(t, "VT_MA_ARTICULOS")))
            vista_ = t;
        break;
    }
    // corte is where the trailing GROUP BY or ORDER BY starts, or the end of the text. With
    // "select * from T where a=1 or b=2 order by a" it is 33 and finWhere is 21, giving the head
    // "select * from T where (a=1 or b=2) " and the tail "order by a".
    qsizetype corte = base.size();
    qsizetype finWhere = -1;
    tieneWhere_ = false;
    for (qsizetype k = 0; k < palabras.size(); ++k) {
        const Palabra &w = palabras[k];
        if (Igual(w.texto, "where") && w.pos < corte && !tieneWhere_) {
            tieneWhere_ = true;
            finWhere = w.pos + w.texto.size();
        }
        if ((Igual(w.texto, "order") || Igual(w.texto, "group")) && k + 1 < palabras.size() &&
            Igual(palabras[k + 1].texto, "by")) {
            corte = w.pos;
            break;
        }
    }
    cabeza_ = base.left(corte);
    // The statement's own condition with an OR goes in parentheses, so that
    // the typed search narrows all of it.
    if (tieneWhere_ && TieneOrSuelto(palabras, finWhere, corte))
        cabeza_ = base.left(finWhere) + QStringLiteral(" (") + base.mid(finWhere, corte - finWhere).trimmed() +
                  QStringLiteral(") ");
    cola_ = base.mid(corte);
    // Typed columns take the qualifier the head already uses; when both occur, v_ma_articulos wins
    // because it is tested last.
    prefijo_.clear();
    if (cabeza_.contains(QStringLiteral("stk_ma_articulos."), Qt::CaseInsensitive))
        prefijo_ = QStringLiteral("stk_ma_articulos.");
    if (cabeza_.contains(QStringLiteral("v_ma_articulos."), Qt::CaseInsensitive))
        prefijo_ = QStringLiteral("v_ma_articulos.");
}

void Reconsulta::Agrega(const QString &columna, QString &texto, bool contiene)
{
    QString patron;
    if (contiene) {
        // Works on a copy, so the caller's text keeps its blanks: "tor 5" gives the pattern
        // "%tor%5%".
        patron = QLatin1Char('%') + QString(texto).replace(QLatin1Char(' '), QLatin1Char('%')) + QLatin1Char('%');
    } else {
        texto = UtilTexto::ReemplazaTexto(texto, QStringLiteral("*"), QStringLiteral("%"));
        patron = texto + QLatin1Char('%');
    }
    // The closing blank matters: cola_ starts right at its keyword and would otherwise run into
    // the condition.
    QString condicion = prefijo_ + columna + QStringLiteral(" like ") + data::DialectoSql::LiteralTexto(patron) + QLatin1Char(' ');
    if (!vista_.isEmpty()) {
        const QString previo = PrefiltroBusquedaArticulos(vista_, prefijo_ + columna, patron);
        if (!previo.isEmpty())
            condicion += QStringLiteral("and ") + previo + QLatin1Char(' ');
    }
    condiciones_ << condicion;
}

QString Reconsulta::Sentencia() const
{
    if (condiciones_.isEmpty())
        return base_;
    QString s = cabeza_;
    // Only the first condition can need WHERE, and only when the base has none at the top level;
    // the others are joined with AND.
    for (qsizetype k = 0; k < condiciones_.size(); ++k)
        s += ((k == 0 && !tieneWhere_) ? QStringLiteral(" where ") : QStringLiteral(" and ")) + condiciones_[k];
    return s + cola_;
}

QVariant ColorStock(double pp, double s, const QVariant &n1, const QVariant &n2, const QVariant &n3, const QVariant &n4)
{
    // With a reorder point of 10, stock 12 takes n2, stock 8 takes n3 and stock 10 takes n4.
    // Without a reorder point, positive stock takes n1 and zero or negative stock takes n4.
    const QVariant &nivel = (pp == 0 && s > 0) ? n1 : (pp > 0 && s > pp) ? n2 : (pp > 0 && s < pp) ? n3 : n4;
    if (!nivel.isValid() || nivel.toString().trimmed().isEmpty())
        return QVariant();
    return nivel;
}

double LeeCantidad(const QString &texto)
{
    return UtilTexto::TextoANumero(texto);
}

QString Cantidad2(double v)
{
    return vb::Format(v, QStringLiteral("########0.00"));
}

QString Cantidad1(double v)
{
    return vb::Format(v, QStringLiteral("########0.0"));
}

ProgramaAlta ProgramaDeAlta(const QString &tabla)
{
    auto exe = [](const char *clave) { return startup::ValorInstalacion(QString::fromLatin1(clave), QString()); };
    if (Igual(tabla, "VT_CLIENTES"))
        return {exe("ProgramaCuentas"), QStringLiteral("1")};
    if (Igual(tabla, "VT_PROVEEDORES"))
        return {exe("ProgramaCuentas"), QStringLiteral("0")};
    if (Igual(tabla, "V_TA_Tecnicos"))
        return {exe("EditorTecnicos"), QString()};
    if (Igual(tabla, "V_TA_VENDEDORES"))
        return {exe("EditorVendedores"), QString()};
    if (Igual(tabla, "V_MA_ARTICULOS") || Igual(tabla, "VT_MA_ARTICULOS"))
        return {exe("ProgramaArticulos"), QString()};
    // A table with no program of its own goes to the general editor, which is told the table's
    // name as its parameter.
    return {exe("EditorTablas"), tabla};
}

} // namespace lookup
