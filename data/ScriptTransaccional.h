#pragma once
// Every save of the program ends here: the statement list runs as one
// script in one transaction on the main connection, and a failed script is
// rolled back, written to AUX_ERR and, if asked, shown to the operator.
#include "data/ParesSQL.h"
#include "platform/vb/ErrorVB.h"

#include <QDateTime>
#include <QString>

// Out: HayError (rolled back), ErrorNativo (native number of the first
// error, 0 when none), Script (the script sent), Mensaje (the error lines,
// or the plain description when a duplicate key / foreign key error was
// asked to be passed over). A failed COMMIT is a failed script.
void GActualizarDatoScript(const ListaSentencias &Sentencias, bool &HayError, long &ErrorNativo,
                           bool IgnorarDuplicados, bool IgnorarFK, QString &Script, QString &Mensaje,
                           bool MostrarMensaje);

// One AUX_ERR row; never fails towards its caller.
void GrabaErrorAux(const QString &Sql, const QString &Proceso, long Error, const QString &Descripcion);

// One V_MV_CPTEACCIONES row; never fails towards its caller.
void GrabaAccionComprobante(const QString &TC, const QString &IdComprobante, const QString &IdComplemento,
                            bool Alta, bool Modificacion, bool NoUsado, const QString &Observacion,
                            const QString &Cuenta, bool EsError);

// The save-error report of the article forms: 4 retry, 5 go on, else leave.
int MuestraErrorGrabacion(const vb::ErrorVB &Error, const QString &Campo);

namespace data {
// The database server's current date and time ("select getDate()"), the
// local clock when no row comes back.
QDateTime FechaServidorBD();
}
