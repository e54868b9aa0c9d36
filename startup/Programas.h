#pragma once
// Starting the suite's sibling programs with this run's connection and user
// in the parameter text the suite's programs pass each other.
#include <QString>

namespace startup {

// The five-character token the suite puts into every parameter text it
// passes on (installation setting "program/launch_marker").
QString MarcaLanzamiento();

// " ; @server=S; @dbname=D; @usuario=U; @Password=P; @ParametroAdicional=A; <marker> ; @UsuarioLogeado = U; @Caja=C;"
QString ParametrosSesionPara(const QString &ParametroAdicional);

// The program a command names, and the whole command line handed to the
// system (program and parameter text each quoted as one argument).
QString ProgramaDelComando(const QString &Comando);

// Whether the running program is the suite's purchases program (its
// executable name is the installation setting program/ProgramaCompras;
// none when unset).
bool EsProgramaCompras();

} // namespace startup

// Comando: "SHELL:" and an executable name (looked for in the program
// folder), or a path. ParametroAdicional loses everything up to its first
// blank. Resultado receives the started program's task id (it is not
// cleared on entry); 0 shows "Opcion no Implementada!".
void MenuExes(const QString &Comando, QString &ParametroAdicional, long &Resultado);
