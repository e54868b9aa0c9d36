#include "grid/ColumnasGuardadas.h"

#include "data/DB_Dll.h"
#include "data/GrabacionUnica.h"
#include "data/Sesion.h"
#include "grid/CamposGrilla.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/ErrorTail.h"

#include <QCoreApplication>
#include <optional>

namespace columnas {

namespace {
std::optional<QString> &lineaFijada()
{
    static std::optional<QString> l;
    return l;
}

const QString kTipo = QStringLiteral("@QvDbGrid");
const QString kNombre = QStringLiteral("@QVDBGRID");
const QString kPropiedad = QStringLiteral("CamposSel");

QString claveFila(const QString &formulario, const QString &usuario)
{
    return QStringLiteral("FORMULARIO = ") + LiteralSql(formulario) + QStringLiteral(" AND USUARIO = ") +
           LiteralSql(usuario) + QStringLiteral(" AND NOMBRE = ") + LiteralSql(kNombre);
}

QString formularioActual()
{
    return Formulario(data::NombreEjecutable(), LineaComandos());
}

QString usuarioActual(DB_Dll &db)
{
    return util::UtilTexto::CortaTexto(db.gUsuario, 50);
}
} // namespace

QString LineaComandos()
{
    if (lineaFijada())
        return *lineaFijada();
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return args.join(QLatin1Char(' '));
}

void EstableceLineaComandos(const QString &texto)
{
    lineaFijada() = texto;
}

QString SinPassword(const QString &lineaComandos)
{
    QString s = lineaComandos;
    const qsizetype p = s.indexOf(QLatin1String("@Password"), 0, Qt::CaseInsensitive);
    if (p < 0)
        return s;
    const qsizetype fin = s.indexOf(QLatin1Char(';'), p);
    return s.left(p) + (fin < 0 ? QString() : s.mid(fin + 1));
}

QString Formulario(const QString &ejecutable, const QString &lineaComandos)
{
    return util::UtilTexto::CortaTexto(ejecutable + SinPassword(lineaComandos), 100);
}

QString ValorGuardado(const QString &camposSel)
{
    QString out;
    int dentro = 0;
    for (const QChar c : camposSel) {
        if (c == QLatin1Char('['))
            ++dentro;
        else if (c == QLatin1Char(']') && dentro > 0)
            --dentro;
        if (dentro == 0 && c == QLatin1Char(' '))
            continue;
        out += (dentro == 0 && c == QLatin1Char(',')) ? QChar(QLatin1Char('|')) : c;
    }
    return out;
}

QString CamposDeValor(const QString &valor)
{
    QString v = valor;
    return v.replace(QLatin1Char('|'), QLatin1Char(','));
}

QString SentenciaLeer(const QString &formulario, const QString &usuario)
{
    return QStringLiteral("SELECT * FROM TA_CONFIG_FORM WHERE ") + claveFila(formulario, usuario);
}

QString SentenciaBorrar(const QString &formulario, const QString &usuario)
{
    return QStringLiteral("DELETE FROM TA_CONFIG_FORM WHERE ") + claveFila(formulario, usuario);
}

QString SentenciaGrabar(const QString &formulario, const QString &usuario, const QString &camposSel)
{
    return QStringLiteral("INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, DATAFIELD, "
                          "VALOR) VALUES (") +
           QStringList{LiteralSql(formulario), LiteralSql(usuario), LiteralSql(kTipo), LiteralSql(kNombre),
                       LiteralSql(kPropiedad), LiteralSql(kTipo), LiteralSql(ValorGuardado(camposSel))}
               .join(QLatin1String(", ")) +
           QLatin1Char(')');
}

void LeerCampos(DB_Dll &db, QString &camposSel)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("LeerCampos"));
    ado::Recordset rs;
    bool leido = false;
    tail.step([&] {
        db.AbrirRecordset(SentenciaLeer(formularioActual(), usuarioActual(db)), rs, ado::Connection::Nothing(), 0, 1,
                          -1, true);
        leido = true;
    });
    tail.step([&] {
        if (!leido || rs.State() != ado::adStateOpen)
            camposSel.clear(); // the row could not be read: all columns
        else if (!rs.Eof())
            camposSel = CamposDeValor(util::UtilTexto::ValorCampo(rs.Fields(QStringLiteral("VALOR"))).toString());
    });
    tail.step([&] { db.CierraRecordset(rs); });
}

bool GrabaCampos(DB_Dll &db, const QString &camposSel)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("GrabaCampos"));
    const QString f = formularioActual();
    const QString u = usuarioActual(db);
    // The old row goes only together with the new one: a failed insert
    // must not leave the user without any stored set. A link lost on the
    // way loses the transaction; the connection is back, so once more.
    for (int intento = 0; intento < 2; ++intento) {
        data::GrabacionUnica grabacion(db);
        bool hecho = tail.step([&] { db.EjecutaConsultaSQL(SentenciaBorrar(f, u)); });
        hecho = tail.step([&] { db.EjecutaConsultaSQL(SentenciaGrabar(f, u, camposSel)); }) && hecho;
        if (!hecho)
            grabacion.Cancela();
        if (grabacion.Termina())
            return true;
    }
    return false;
}

} // namespace columnas
