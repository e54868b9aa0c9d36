#pragma once
// The suite's grid viewer and report viewer as the article forms call them.
// The grid viewer is ours: a modal window listing a query. The report
// viewer belongs to the suite's report engine, outside this program; the
// program installs the one it has, and without one the request is told to
// the operator instead of being lost.
#include <QString>
#include <QStringList>

#include <functional>

namespace visores {

// VisorGrilla.MostrarConsulta: shows the query's rows in a modal window
// titled titulo (shown through the interaction service as "VisorGrilla"),
// kFilasPorPagina at a time; the query's rows are keyed by their column ID.
inline constexpr long kFilasPorPagina = 4000;
void MostrarConsulta(const QString &sql, const QString &connString, const QString &titulo, const QString &extra);

// VisorReportes.MostrarReporte, the arguments the forms pass.
struct PedidoReporte {
    QString reporte;
    QStringList parametros;
    QString formulaSeleccion;
    QString conexion;
    QStringList subreportes;
};
using VisorReportes = std::function<void(const PedidoReporte &)>;
// Installs the report viewer; returns the one it replaces.
VisorReportes EstableceVisorReportes(VisorReportes visor);
void MostrarReporte(const PedidoReporte &pedido);

} // namespace visores
