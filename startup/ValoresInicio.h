#pragma once
// Process-wide values of the running session that the start-up sets once
// from the command line and the connections, and that many parts read.
// (gUsuarioLogeado and gParametroAdicional live in the data layer, which
// reads them too.)
#include "data/Sesion.h"

#include <QString>

extern QString gPasswordUsuario; // the application user's password (memory only)
extern QString gCaja;            // cash-desk code, "1" unless the command line says otherwise
extern QString gMenu;            // menu parameter of the command line
extern QString gSeccionIni;      // per-machine section of the suite configuration file
extern QString gCadenaDSN;       // "DSN=db; UID=user; PWD=password" for the report viewer
extern short gTimeOut;           // command time-out in seconds
extern long gCFondo;             // background of the focused text box (red in the low byte)

namespace startup {

// Installation settings group of the program's built-in names.
inline const QString kGrupoPrograma = QStringLiteral("program");

// A value of the installation's program group, the default when unset.
QString ValorInstalacion(const QString &clave, const QString &porDefecto);

// Every value of this layer back to its state before the start-up (tests).
void ReiniciaValoresInicio();

} // namespace startup
