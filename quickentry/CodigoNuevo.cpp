#include "quickentry/CodigoNuevo.h"

#include "platform/ui/Interaction.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"

namespace quickentry {

CodigoNuevo NuevoCodigoArticulo(const std::function<void(const QString &)> &progreso)
{
    codigos::BusquedaCodigo b;
    b.conCeros = true;
    b.libre = true;
    b.progreso = progreso;
    const codigos::CodigoNuevo n = codigos::BuscaCodigoNuevo(b);
    CodigoNuevo r;
    const QString candidato = util::UtilTexto::AlinearDerecha(n.codigo, 25);
    if (n.resultado == codigos::Resultado::Propuesto) {
        r.aceptado = true;
        r.codigo = candidato;
    } else if (n.resultado != codigos::Resultado::LecturaFallida) {
        ui::MsgBox(QStringLiteral("Error al obtener el nuevo codigo ") + candidato +
                       QStringLiteral("\r\nNo se pudo dar de alta automaticamente"),
                   vb::vbCritical, QStringLiteral("Atención"));
    }
    return r;
}

} // namespace quickentry
