#include "articles/forms/FrmEditArtVisores.h"

#include "grid/forms/QvDbGrid.h"
#include "platform/ui/Interaction.h"
#include "platform/vb/Constants.h"

#include <QDialog>
#include <QVBoxLayout>

namespace visores {

namespace {
VisorReportes &visorInstalado()
{
    static VisorReportes v;
    return v;
}
} // namespace

void MostrarConsulta(const QString &sql, const QString &, const QString &titulo, const QString &)
{
    // The rows come page by page through the paged grid of the main
    // window: a list of every article (a million of them) is never read
    // whole into memory. The grid reads through the main connection.
    QDialog d;
    d.setWindowTitle(titulo);
    d.resize(800, 500);
    auto *lay = new QVBoxLayout(&d);
    auto *grilla = new QvDbGrid(&d);
    grilla->setObjectName(QStringLiteral("QvDbGrid1"));
    grilla->setPrimaryKey(QStringLiteral("ID"));
    grilla->setPageSize(kFilasPorPagina);
    grilla->setColumnas(false);
    grilla->setSql(sql);
    lay->addWidget(grilla);
    grilla->LoadQvDBGrid();
    ui::ShowModal(QStringLiteral("VisorGrilla"), [&] { d.exec(); });
}

VisorReportes EstableceVisorReportes(VisorReportes visor)
{
    VisorReportes anterior = std::move(visorInstalado());
    visorInstalado() = std::move(visor);
    return anterior;
}

void MostrarReporte(const PedidoReporte &pedido)
{
    if (visorInstalado()) {
        visorInstalado()(pedido);
        return;
    }
    ui::MsgBox(QStringLiteral("No hay un visor de reportes instalado para mostrar el reporte ") + pedido.reporte,
               vb::vbOKOnly | vb::vbExclamation);
}

} // namespace visores
