#include "replication/forms/FormulariosScript.h"

#include "replication/ActualizaGEmpresas.h"
#include "replication/ClaveOperador.h"
#include "replication/ControlBase.h"
#include "replication/forms/frmClaveOperador.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/frmMsgBox.h"

void InstalaFormulariosScript()
{
    EstableceAvisoScript([](const QString &mensaje, short estilo, const QString &titulo, short espera) {
        MsgTemporal(mensaje, estilo, titulo, espera);
    });
    ClaveOperador::EstablecePideClave(&PideClaveEnmascarada);
    replicacion::EstableceCierreCartel([] { gCartel.CartelCerrar(); });
}
