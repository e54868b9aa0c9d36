#pragma once
// Values of the running session that the data layer reads and the start-up
// road sets (this layer sits below the start-up, so the variables live here
// and the start-up writes them).
#include "platform/vb/ErrorVB.h"

#include <QString>
#include <functional>
#include <optional>

extern QString gUsuarioLogeado;    // the logged-in application user
extern QString gParametroAdicional; // the additional start parameter
extern bool gSSConfidencialidad;   // setting SS_CONFIDENCIALIDAD = "SI"

namespace data {

// The running executable's name without extension (App.EXEName); settable
// for tests and for the start-up.
QString NombreEjecutable();
void EstableceNombreEjecutable(const QString &nombre);
// The computer's name.
QString NombrePC();

// The shared error routine TrataError lives in the start-up layer; it
// installs itself here so that this layer can report through it.
using FuncionTrataError = std::function<int(const vb::ErrorVB &error, std::optional<int> botones, const QString &rutina)>;
void EstableceTrataError(FuncionTrataError f);
// Reports through the installed routine; without one, the same box and a
// line in the temporary folder's log.
int LlamaTrataError(const vb::ErrorVB &error, std::optional<int> botones = std::nullopt,
                    const QString &rutina = QString());

// The connection dialog frmAcceso as the database-access object uses it.
struct CamposAcceso {
    QString TxtDbName;
    QString TxtServidor;
    QString TxtUserId;
    QString TxtUserPassword;
    int CboPlataformaDB = 0;  // 0 "SQL Server", 1 "ORACLE"
    bool Aceptar = false;     // closed by accepting it
};
// Loads the dialog filled from the fields, shows it modally, copies the
// boxes back into the fields and unloads it.
using FuncionDialogoAcceso = std::function<void(CamposAcceso &campos)>;
void EstableceDialogoAcceso(FuncionDialogoAcceso f);
// Without an installed dialog the road counts as not accepted.
void MuestraDialogoAcceso(CamposAcceso &campos);

// Back to the state of a fresh start (tests).
void ReiniciaSesion();

} // namespace data
