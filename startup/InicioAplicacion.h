#pragma once
// The start-up road: the session parameters of the command line, the main
// and statistics connections, the lookup service, the start-up settings,
// the application login (with up to three attempts through the connection
// dialog) and the entry row. Either it returns with the user logged in or
// it ends the program (ui::EndProgram).
//
// Windows and services of the folders above reach the road through the
// hooks below: startup/forms/InicioFormularios.h installs the progress
// notice and the connection dialog; the lookup folder's owner installs the
// preparation of the lookup service.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DB_Dll;

namespace startup {

// The items of the suite's parameter text ("@Key=value;" items). A missing
// item is empty (nullopt); an item with no ";" after it reads as "" and is
// named in sinCierre, except @ParametroAdicional, which then takes the 19
// characters after its key.
struct ParametrosSesion {
    std::optional<QString> ParametroAdicional;
    std::optional<QString> Menu;
    std::optional<QString> Server;
    std::optional<QString> DbName;
    std::optional<QString> Usuario;
    std::optional<QString> UsuarioLogeado;
    std::optional<QString> Password;
    std::optional<QString> Caja;
    QStringList sinCierre; // keys found with no ";" after them, in reading order
};

// Keys are found without regard to case and only as whole item keys: at
// the start of the text or of an item, and not followed by a letter, digit
// or "_" ("@Usuario" is not found inside "@UsuarioLogeado"). The value is
// the text after the key up to the next ";", with the "=" after the key
// removed and blanks trimmed; an "=" inside the value is kept.
ParametrosSesion LeeParametrosSesion(const QString &Texto);

// Removes the value of every @Password item from the program's own
// argument memory (what process lists and /proc/PID/cmdline show), as
// database clients do: "@Password=demo;@Caja=1" becomes "@Password=;@Caja=1"
// and the freed bytes are zeroed. The arguments are read as the parameter
// text is (joined with a blank), so a value split over arguments goes too.
// Call it once the parameter text has been taken from the arguments.
void BorraClaveDeArgumentos(int argc, char **argv);

// The progress notice as the road uses it.
class AvisoInicio {
public:
    virtual ~AvisoInicio() = default;
    virtual void Abre(const QString &titulo) = 0;
    virtual void Muestra(const QString &l1, const QString &l2, const QString &l3) = 0;
    virtual void Cierra() = 0;
};
// Not owned; nullptr for none (the road then shows no notice).
void EstableceAvisoInicio(AvisoInicio *aviso);

// The preparation of the lookup service: prepara creates the service (its
// first use), gives it the connection string, switches its query
// definitions on and returns the path of its query-definition file;
// creaDefault writes the default definitions into that file. The road calls
// creaDefault when the file does not exist. Errors reach the road.
struct PreparacionConsultas {
    std::function<QString(const QString &connString)> prepara;
    std::function<void()> creaDefault;
};
void EstablecePreparacionConsultas(PreparacionConsultas p);
bool HayPreparacionConsultas();

// Run once the road ended with the user logged in (the replication takes up
// there the copies a run that ended left owed); empty for nothing.
void EstableceTrasInicio(std::function<void()> f);

// The process's command line as the suite passes it: the program's
// arguments joined with blanks, leaving out the program's own "--" switches
// (settable by the program's entry and tests).
QString LineaDeComandos();
void EstableceLineaDeComandos(const QString &linea);

// Set by the road: the program's help file and the folder handed to the
// suite's report viewer.
QString ArchivoAyuda();
QString CarpetaVisorReportes();

// The road's own state back to a fresh start (tests).
void ReiniciaInicio();

} // namespace startup

// Parametros: the parameter text, empty for the command line. ConnString
// receives the Oracle connection string built from the parameters. lCursor:
// the main connection's cursor location (3, client side).
void InicioAplicacion(const QString &Parametros, QString &ConnString, long lCursor);

// (Re)opens the statistics connection gConexionQV with the installation's
// statistics database and login, and takes gTimeOut from its "TimeOut"
// setting (90 when the database does not answer or the setting is 0).
// Every step runs with its errors ignored.
void ConectaBaseQV();

// Closes the connection, whatever its open flag says, and forgets the
// database it was switched to: the next open then reaches only the database
// it names, never the one before (the embedded engine would keep that one
// reachable for the names the new one lacks).
void CierraParaReabrir(DB_Dll &Conexion);

// The server part of a server text: after the first "/", before the first
// ":" ("X/SERVER:1433" gives "SERVER").
QString NombreServidor(const QString &Servidor);
