#include "articles/forms/FrmEditArtVisores.h"

#include "data/DB_Dll.h"
#include "platform/controls/FlexGrid.h"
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
    // The grid viewer reads through the main connection: the string the
    // caller passes is that connection's own.
    ado::Recordset rs;
    gConexion->AbrirRecordset(sql, rs);
    ui::ShowModal(QStringLiteral("VisorGrilla"), [&] {
        QDialog d;
        d.setWindowTitle(titulo);
        d.resize(800, 500);
        auto *lay = new QVBoxLayout(&d);
        auto *grilla = new ctl::FlexGrid(&d);
        lay->addWidget(grilla);
        if (rs.State() == ado::adStateOpen)
            grilla->setDataSource(rs);
        d.exec();
    });
    gConexion->CierraRecordset(rs);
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
