#pragma once
// The suite's system object: machine and user names, the temporary folder,
// opening documents through the desktop and taking file paths apart.
#include <QString>
#include <QtGlobal>

namespace util {

struct PartesDeRuta {
    QString Carpeta;   // with its trailing separator; empty for a bare name
    QString Nombre;    // without the extension
    QString Extension; // without its dot; empty when there is none
};

class UtilSistema {
public:
    static QString NombreEquipo();
    // The login name of the user running the program.
    static QString UsuarioWindows();
    // The installation's temporary folder, ending in a separator.
    static QString CarpetaTemporal();
    // Set by the installation settings; the user's own temporary folder
    // until then.
    static void SetTempFolder(const QString &folder);
    // The default temporary folder: "maestro-articulos-" and the login name
    // under the system's (base, QDir::tempPath() when empty), which every
    // user of the machine shares. Made owner-only when missing; one that is
    // a link, belongs to another user or others may write into is never
    // used: a new owner-only folder beside it is. Without a separator.
    static QString CarpetaTemporalPropia(const QString &base = QString());

    // Opens a document or web address with the desktop (verb "open" or
    // empty); with parameters the address is a program started with them.
    // A quoted path is unquoted, backslashes become separators and a
    // relative path is taken in the folder given. Above 32 when it worked,
    // as the system shell answers.
    static qint64 EjecutarShell(qintptr ventana, const QString &verbo, const QString &direccion,
                                const QString &parametros, const QString &carpeta, int modo);

    // A path's folder, name and extension; "\" and "/" both separate.
    static PartesDeRuta PartesRuta(const QString &ruta);
    // A path written the suite's way (backslashes) as this system's path.
    static QString RutaLocal(const QString &ruta);
};

} // namespace util
