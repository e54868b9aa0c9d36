#pragma once
// The main window's status bar: the message panel on every call, and on the
// first call the connection, cash-desk and version panels (adding the cash
// desk's row when the table lacks it).
#include <QString>

namespace ctl {
class StatusBar;
}

// Every step runs with its errors ignored. May set gCaja to "1".
void ActualizaBarraEstado(ctl::StatusBar &Barra, const QString &Mensaje);

// "V." and the program's major, minor and revision numbers.
QString TextoVersion();
