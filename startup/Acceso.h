#pragma once
// The application login against the suite's users table and the entry row
// of each start (Control_Acceso), both on the main connection.
#include <QString>

// True when TA_USUARIOS holds the user under an accepted system code and
// its deciphered password equals Password without regard to case. Once the
// row is found gUsuarioLogeado takes Usuario, also when the password does
// not match. Database errors reach the caller.
bool ValidaUsuario(const QString &Usuario, const QString &Password);

// Writes the entry row; "" names the executable. Errors are ignored step
// by step; a failed insert is reported by the script runner.
void RegistraAcceso(const QString &Formulario = QString());
