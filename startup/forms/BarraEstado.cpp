/*
 * Fills the panels of a status bar from the connection and the session globals. The message panel
 * is written on each call; the others only while the SERVER panel is empty, so that panel's text
 * marks the bar as filled. The filling pass also adds a row for the current cash desk when none is
 * found, then reads its description for display. Steps run under a skipping tail, so one that
 * fails does not keep the rest from being tried.
 */
#include "startup/forms/BarraEstado.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "startup/ValoresInicio.h"
#include "platform/controls/StatusBar.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Runtime.h"

#include <QCoreApplication>
#include <QVersionNumber>

QString TextoVersion()
{
    // Missing parts count as zero and a suffix is dropped: "2.5" gives V.2.5.0 and "2.5.1-beta"
    // gives V.2.5.1.
    const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    return QStringLiteral("V.%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

void ActualizaBarraEstado(ctl::StatusBar &Barra, const QString &Mensaje)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("ActualizaBarraEstado"));
    tail.step([&] { Barra.Panels(QStringLiteral("MENSAJE")).setText(Mensaje); });
    bool yaLlena = false;
    tail.step([&] { yaLlena = !Barra.Panels(QStringLiteral("SERVER")).Text().isEmpty(); });
    if (yaLlena)
        return;

    auto descripcion = [&](const QString &tabla) {
        QString d;
        tail.step([&] {
            d = vb::CStr(gConexion->DatosTabla(tabla, gCaja, QStringLiteral("Descripcion"), QStringLiteral("IdCajas"), 8,
                                               QString(), true, true));
        });
        return d;
    };
    const QString texto[] = {QStringLiteral("SERVER"), QStringLiteral("USUARIO"), QStringLiteral("BASEDEDATOS"),
                             QStringLiteral("CAJA")};
    tail.run({
        [&] { Barra.Panels(QStringLiteral("SERVER")).setText(QStringLiteral("Srv: ") + gConexion->gServidor); },
        [&] {
            Barra.Panels(QStringLiteral("USUARIO"))
                .setText(QStringLiteral("Uid: ") + (gUsuarioLogeado.isEmpty() ? gConexion->gUsuario : gUsuarioLogeado));
        },
        [&] { Barra.Panels(QStringLiteral("BASEDEDATOS")).setText(QStringLiteral("Db: ") + gConexion->gDBName); },
        [&] {
            Barra.Panels(QStringLiteral("BASEDEDATOS")).setToolTipText(Barra.Panels(QStringLiteral("BASEDEDATOS")).Text());
        },
        [&] {
            // Settled before the lookups below, which use gCaja as their key.
            if (gCaja.isEmpty())
                gCaja = QStringLiteral("1");
        },
    });
    // A read that failed is no missing row: nothing is written for it.
    const long fallos = gConexion->FallosSinReconexiones();
    const bool falta = descripcion(QStringLiteral("@Admin_V_TA_Cajas")).trimmed().isEmpty();
    // The description is empty after a failed read as well as for a missing row, so an unchanged
    // failure count is what tells the two apart.
    if (falta && gConexion->FallosSinReconexiones() == fallos) {
        tail.step([&] {
            // For desk "1" the description stored is "CAJA 1".
            const QString sql = QStringLiteral("INSERT INTO @Admin_V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES (")
                + data::DialectoSql::LiteralTexto(util::UtilTexto::AlinearDerecha(gCaja.trimmed(), 4))
                + QLatin1Char(',') + data::DialectoSql::LiteralTexto(QStringLiteral("CAJA ") + gCaja)
                + QLatin1Char(')');
            gConexion->EjecutaConsultaSQL(sql);
        });
    }
    // Read after the insert, so a row just added can already supply its description.
    const QString caja = descripcion(QStringLiteral("V_TA_Cajas"));
    tail.run({
        [&] { Barra.Panels(QStringLiteral("CAJA")).setText(gCaja + QLatin1Char(' ') + caja); },
        [&] { Barra.Panels(QStringLiteral("VERSION")).setText(TextoVersion()); },
    });
    // Runs last because each tooltip copies its panel's finished text.
    for (const QString &clave : texto)
        tail.step([&] { Barra.Panels(clave).setToolTipText(Barra.Panels(clave).Text()); });
}
