/*
 * Holds the session's process-wide values and reads settings of the program group. The starting
 * values stand both in the definitions and in ReiniciaValoresInicio, so a changed default must be
 * changed in both places.
 */
#include "startup/ValoresInicio.h"

#include "startup/CargaConfiguracion.h"
#include "startup/Configuracion.h"
#include "startup/InstallationSettings.h"

QString gPasswordUsuario;
QString gCaja = QStringLiteral("1");
QString gMenu;
QString gSeccionIni;
QString gCadenaDSN;
short gTimeOut = 90;
long gCFondo = 0xFFFFFF;

namespace startup {

QString ValorInstalacion(const QString &clave, const QString &porDefecto)
{
    const QString v = InstallationSettings::Current().value(kGrupoPrograma, clave, porDefecto);
    // A blank setting counts as unset; any other is returned untrimmed.
    return v.trimmed().isEmpty() ? porDefecto : v;
}

void ReiniciaValoresInicio()
{
    gPasswordUsuario.clear();
    gCaja = QStringLiteral("1");
    gMenu.clear();
    gSeccionIni.clear();
    gCadenaDSN.clear();
    gTimeOut = 90;
    gCFondo = 0xFFFFFF;
    gTablaConfiguracion.clear();
    ReiniciaConfiguracionCargada();
}

} // namespace startup
