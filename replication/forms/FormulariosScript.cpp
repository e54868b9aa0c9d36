#include "replication/forms/FormulariosScript.h"

#include "replication/ActualizaGEmpresas.h"
#include "replication/ClaveOperador.h"
#include "replication/ControlBase.h"
#include "replication/forms/frmClaveOperador.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/frmMsgBox.h"

void InstalaFormulariosScript()
{
    // The notice box's own answer: No (or closing it) is not Si.
    EstableceAvisoScript([](const QString &mensaje, short estilo, const QString &titulo, short espera) {
        frmMsgBox caja(mensaje, estilo, titulo, espera);
        ui::ShowModal(caja);
        return caja.Opcion;
    });
    ClaveOperador::EstablecePideClave(
        [](const QString &prompt, const QString &titulo) { return PideClaveEnmascarada(prompt, titulo); });
    replicacion::EstableceCierreCartel([] { gCartel.CartelCerrar(); });
}
