// DB_Dll: existence checks and single-value lookups.
#include "data/DB_Dll.h"

#include "data/VistasSeguridad.h"
#include "platform/ui/Interaction.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"

#include <QHash>
#include <QRegularExpression>

namespace {

using data::DialectoSql;

// 8 text, 7 date, 3/4/5 number, anything else as given; "'" and a missing
// kind count as text.
int tipoDe(const QVariant &Tipodato)
{
    if (!Tipodato.isValid() || Tipodato.toString() == QLatin1String("'"))
        return 8;
    bool ok = false;
    const int t = Tipodato.toInt(&ok);
    return ok ? t : -1;
}

bool esNumerico(int t)
{
    return t == 3 || t == 4 || t == 5;
}

// " WHERE " before a condition unless it already holds one.
QString uneCondicion(const QString &Condicion)
{
    return Condicion.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive) ? QLatin1Char(' ') + Condicion
                                                                              : QStringLiteral(" WHERE ") + Condicion;
}

// The comparison "C ='V'" / "C = V" of the lookups.
QString comparacion(const QString &Campo, const QString &Valor, int tipo, bool recortaTexto)
{
    switch (tipo) {
    case 8:
        return Campo + QStringLiteral(" =") + DialectoSql::LiteralTexto(recortaTexto ? Valor.trimmed() : Valor);
    case 7:
        return Campo + QStringLiteral(" = ") + Valor.trimmed() + QLatin1Char(' ');
    default:
        if (esNumerico(tipo))
            return Campo + QStringLiteral(" = ") + DialectoSql::LiteralNumero(data::Val(Valor));
        return Campo + QStringLiteral(" = ") + Valor;
    }
}

// The box of the lookups' own error handling: Retry, Ignore or Abort.
int cajaAvisoOperador(const vb::ErrorVB &e)
{
    return ui::MsgBox(e.Description(), vb::vbAbortRetryIgnore | vb::vbCritical, QStringLiteral("Aviso al Operador"));
}

// The existence checks' read into the caller's recordset, as two steps of
// the caller's tail: the recordset made and closed, then opened on the
// statement (forward-only and read-only, or with its own cursor and lock).
void abreEnRecordset(vb::Tail &tail, ado::Connection &cnn, ado::Recordset &LRCS, const QString &texto,
                     bool SoloLectura, bool &resultado, bool &leido)
{
    tail.step([&] {
        if (LRCS.IsNothing())
            LRCS = ado::Recordset();
        if (LRCS.State() != ado::adStateClosed)
            LRCS.Close();
    });
    tail.step([&] {
        cnn.Errors().Clear();
        if (SoloLectura)
            LRCS.Open(texto, cnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
        else
            LRCS.Open(texto, cnn, LRCS.CursorType(), LRCS.LockType());
        resultado = !LRCS.Bof();
        leido = true;
    });
}

// The declared width of a text column on the embedded engine ("char(25)"
// gives 25), read once per database, table and column; 0 when unknown.
int anchoColumnaEmbebida(ado::Connection &cnn, const QString &conexion, const QString &Tabla, const QString &Campo)
{
    static QHash<QString, int> anchos;
    const QString clave = conexion + QLatin1Char('\n') + Tabla.toUpper() + QLatin1Char('\n') + Campo.toUpper();
    const auto hallado = anchos.constFind(clave);
    if (hallado != anchos.constEnd())
        return *hallado;
    int ancho = 0;
    static const QRegularExpression nombre(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (nombre.match(Tabla).hasMatch() && nombre.match(Campo).hasMatch()) {
        try {
            ado::Recordset rs;
            rs.Open(QStringLiteral("SELECT type FROM pragma_table_info(") + DialectoSql::LiteralTexto(Tabla)
                        + QStringLiteral(") WHERE name = ") + DialectoSql::LiteralTexto(Campo)
                        + QStringLiteral(" COLLATE NOCASE"),
                    cnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
            if (!rs.Bof()) {
                static const QRegularExpression tipo(QStringLiteral("^\\s*(?:n?var)?n?char\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
                                                     QRegularExpression::CaseInsensitiveOption);
                const auto m = tipo.match(data::TextoCampo(rs.Fields(0).Value()));
                if (m.hasMatch())
                    ancho = m.captured(1).toInt();
            }
            rs.Close();
        } catch (...) {
            return 0;  // no width this time: the check stays as written
        }
    }
    anchos.insert(clave, ancho);
    return ancho;
}

// On the embedded engine "LTRIM(RTRIM(C)) = 'v'" reads every row. LTRIM and
// RTRIM take blanks only and the column's collation ignores trailing
// blanks, so the rows it finds are those whose value is v after 0 to
// width - len(v) leading blanks: " AND C IN (...)" lets the column's index
// find them. "" when the width is unknown or too large for such a list.
QString anclaRecorteEmbebido(ado::Connection &cnn, const QString &conexion, const QString &Tabla,
                             const QString &Campo, const QString &valor)
{
    constexpr int kAnchoMaximo = 255;
    if (valor.isEmpty())
        return QString();
    const int ancho = anchoColumnaEmbebida(cnn, conexion, Tabla, Campo);
    if (ancho <= 0 || ancho > kAnchoMaximo)
        return QString();
    if (valor.size() > ancho)
        return QString();
    QString lista;
    for (qsizetype n = valor.size(); n <= ancho; ++n) {
        if (!lista.isEmpty())
            lista += QLatin1Char(',');
        lista += DialectoSql::LiteralTexto(valor.rightJustified(n, QLatin1Char(' ')));
    }
    return QStringLiteral(" AND ") + Campo + QStringLiteral(" IN (") + lista + QLatin1Char(')');
}

} // namespace

bool DB_Dll::ExisteEnTablaST(const QString &Tabla, const QString &ValorBuscado, const QString &Campo,
                             ado::Recordset *LRCS, const QVariant &Tipodato, const QString &Condicion,
                             bool SoloLectura)
{
    bool resultado = false;
    DB_Dll &principal = *gConexion;
    short contador = 0;
    auto informe = [&](const vb::ErrorVB &e, const QString &) -> int {
        // The statement ran on the main connection: its list tells, and it reconnects.
        if (principal.EnlacePerdido() && principal.ReintentoReconexion(contador, Variante::UnIntento))
            return vb::vbRetry;
        return cajaAvisoOperador(e);
    };
    vb::Tail tail(QStringLiteral("ExisteEnTablaST"), informe);
    QString texto;
    tail.step([&] {
        const int tipo = tipoDe(Tipodato);
        if (Condicion.isEmpty()) {
            const QString c = comparacion(Campo, ValorBuscado, tipo, false);
            texto = QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)   WHERE ") + c;
        } else {
            texto = QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)  ") + uneCondicion(Condicion);
        }
        texto = data::QuitaMarcasAdmin(texto);
    });
    bool leido = false;
    if (LRCS) {
        abreEnRecordset(tail, principal.gCnn, *LRCS, texto, SoloLectura, resultado, leido);
    } else {
        tail.step([&] {
            ado::Recordset rs;
            principal.gCnn.Errors().Clear();
            rs.Open(texto, principal.gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
            resultado = !rs.Bof();
            leido = true;
            rs.Close();
        });
    }
    // A check that could not read answered nothing: the caller's save must see it.
    if (!leido)
        principal.AnotaFallo(tail.lastError());
    return resultado;
}

bool DB_Dll::ExisteEnTabla(const QString &Tabla, const QString &ValorBuscado, const QString &Campo,
                           ado::Recordset *LRCS, const QVariant &Tipodato, const QString &Condicion, bool SoloLectura)
{
    bool resultado = false;
    short contador = 0;
    auto informe = [&](const vb::ErrorVB &e, const QString &) -> int {
        if (EnlacePerdido() && ReintentoReconexion(contador, Variante::UnIntento))
            return vb::vbRetry;
        return cajaAvisoOperador(e);
    };
    vb::Tail tail(QStringLiteral("ExisteEnTabla"), informe);
    QString texto;
    tail.step([&] {
        const int tipo = tipoDe(Tipodato);
        if (!Condicion.isEmpty()) {
            texto = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock) ") + uneCondicion(Condicion);
        } else if (tipo == 8) {
            texto = QStringLiteral("SELECT TOP 1  * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(")
                + Campo + QStringLiteral(")) =") + DialectoSql::LiteralTexto(ValorBuscado.trimmed());
            if (Dialecto().motor() == DialectoSql::Motor::Embebido)
                texto += anclaRecorteEmbebido(gCnn, gConnString, Tabla, Campo, ValorBuscado.trimmed());
        } else {
            texto = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE ")
                + comparacion(Campo, ValorBuscado, tipo, true);
        }
        texto = SS_TSinonimos(texto);
    });
    bool leido = false;
    if (LRCS) {
        abreEnRecordset(tail, gCnn, *LRCS, texto, SoloLectura, resultado, leido);
    } else {
        tail.step([&] {
            ado::Recordset rs;
            gCnn.Errors().Clear();
            rs.Open(ORACLE_Dicc(texto), gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
            resultado = !rs.Bof();
            leido = true;
            rs.Close();
        });
    }
    if (!leido)
        AnotaFallo(tail.lastError());
    return resultado;
}

QVariant DB_Dll::DatosTabla(const QString &Tabla, const QString &ValorBuscado, const QString &CampoDevuelto,
                            const QString &Campo, const QVariant &Tipodato, const QString &Condicion, bool UsaTrim,
                            bool IgnoraError)
{
    QVariant resultado;  // Empty
    const int tipo = tipoDe(Tipodato);
    const QString k = Condicion.trimmed().isEmpty() ? Condicion : QStringLiteral(" AND ") + Condicion;
    const QString inicio = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE ");
    QString texto;
    if (tipo == 8 && UsaTrim)
        texto = inicio + QStringLiteral("LTRIM(RTRIM(") + Campo + QStringLiteral(")) =")
            + DialectoSql::LiteralTexto(ValorBuscado.trimmed())
            + (Dialecto().motor() == DialectoSql::Motor::Embebido
                   ? anclaRecorteEmbebido(gCnn, gConnString, Tabla, Campo, ValorBuscado.trimmed())
                   : QString())
            + QLatin1Char(' ') + k;
    else if (tipo == 8)
        texto = inicio + Campo + QStringLiteral(" =") + DialectoSql::LiteralTexto(ValorBuscado) + QLatin1Char(' ') + k;
    else
        // A date comes as a ready literal of the program: no Jet "#" around it.
        texto = inicio + comparacion(Campo, ValorBuscado, tipo, true) + k;

    bool fallo = false;
    short contador = 0;
    auto informe = [&](const vb::ErrorVB &e, const QString &) -> int {
        if (IgnoraError) {
            fallo = true;
            return 0;
        }
        if (EnlacePerdido() && ReintentoReconexion(contador, Variante::Repetidos))
            return vb::vbRetry;
        return cajaAvisoOperador(e);
    };
    vb::Tail tail(QStringLiteral("DatosTabla"), informe);
    // Opening and reading are one step, so that a retry opens again.
    tail.step([&] {
        ado::Recordset rs;
        AbrirRecordset(texto, rs, gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        // A read given up was told (and counted) by the read itself: the
        // closed recordset is not read again into a second report.
        if (!gOpenFlag || rs.State() != ado::adStateOpen) {
            resultado = QVariant();
            return;
        }
        resultado = rs.Bof() ? QString() : data::TextoCampo(rs.Fields(CampoDevuelto).Value());
        rs.Close();
    });
    if (fallo) {
        ++fallos_;
        return QString();
    }
    return resultado;
}

QVariant DB_Dll::BuscaMaximo(const QString &QueTabla, const QString &QueCampo, std::optional<int> Tipo,
                             QString *Condicion)
{
    bool extendida = false;
    QString propia;  // the extended condition when the caller gave none
    for (;;) {
        QString texto = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
        // An empty condition adds no WHERE of its own.
        if (Condicion && !Condicion->trimmed().isEmpty())
            texto += QStringLiteral(" WHERE ") + Condicion->trimmed();
        ado::Recordset rs;
        rs.Open(texto, gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
        if (rs.Bof())
            return QVariant();
        const QVariant valor = rs.Fields(QStringLiteral("MAYOR")).Value();
        const QString t = data::TextoCampo(valor);
        if (!extendida && QueTabla.compare(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive) == 0
            && t.trimmed().startsWith(QLatin1Char('0'))) {
            extendida = true;
            const QString regla = QStringLiteral("substring(ltrim(idarticulo),1,1)<>'0'");
            if (!Condicion) {
                propia = QLatin1Char(' ') + regla;
                Condicion = &propia;
            } else if (Condicion->isEmpty()) {
                *Condicion = QLatin1Char(' ') + regla;
            } else {
                *Condicion += QStringLiteral(" and ") + regla;
            }
            rs.Close();
            continue;
        }
        if (Tipo && *Tipo == 7)
            return valor.isNull() ? QVariant(QString()) : valor;
        return data::Val(t);
    }
}

QVariant DB_Dll::BuscaMinimo(const QString &QueTabla, const QString &QueCampo, std::optional<int>,
                             const QString *Condicion)
{
    QString texto = QStringLiteral("SELECT MIN(") + QueCampo + QStringLiteral(") AS MENOR FROM ") + QueTabla
        + QStringLiteral("  with(nolock) ");
    if (Condicion && !Condicion->trimmed().isEmpty())
        texto += QStringLiteral(" WHERE ") + Condicion->trimmed();
    ado::Recordset rs;
    rs.Open(texto, gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    QVariant resultado;
    if (!rs.Bof())
        resultado = data::Val(data::TextoCampo(rs.Fields(QStringLiteral("MENOR")).Value()));
    rs.Close();
    return resultado;
}

QVariant DB_Dll::BuscaUltimoCodigo(const QString &QueTabla, const QString &QueCampo, std::optional<int>,
                                   const QString &Condicion)
{
    QString texto = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
    if (!Condicion.trimmed().isEmpty())
        texto += QStringLiteral(" WHERE ") + Condicion;
    ado::Recordset rs;
    rs.Open(texto, gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    QVariant resultado;
    if (!rs.Bof())
        resultado = data::Val(data::TextoCampo(rs.Fields(QStringLiteral("MAYOR")).Value()));
    rs.Close();
    return resultado;
}
