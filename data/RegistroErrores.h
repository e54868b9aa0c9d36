#pragma once
// The error log QVERR.LOG shared with the suite's other programs: one
// LineaLogError per answered error, Windows-1252 text, CR LF line ends; and
// the message box that reports a run-time error before the line is written.
#include "platform/vb/ErrorVB.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace data {

inline const QString kArchivoLog = QStringLiteral("QVERR.LOG");

// "Reintentar", "Ignorar", "Abortar", "Cancelar", "Sí", "No"; "" for others.
QString PalabraRespuesta(int respuesta);

// date (mm-dd-yyyy) time (hh:mm:ss) " Rutina: " routine part " Mensaje "
// message " Respondió : " answer word.
QString LineaLogError(const QDateTime &momento, const QString &rutina, const QString &mensaje, int respuesta);

// "Ha ocurrido el Siguiente Error (n) description".
QString MensajeDeError(const vb::ErrorVB &e);

// Appends one line and CR LF; false when the file could not be written.
bool AgregaLineaLog(const QString &ruta, const QString &linea);

// Folders the error logs use. The start-up installs the installation's own
// answers; until then the environment variables and the system's defaults.
struct Carpetas {
    std::function<QString()> programa;
    std::function<QString()> temporal;
};
void EstableceCarpetas(Carpetas c);
QString CarpetaPrograma();
QString CarpetaTemporal();
// The folder with one trailing path separator.
QString ConBarraFinal(const QString &carpeta);

struct InformeError {
    QString sufijoTitulo;  // " Aviso al operador!!! - 2 " or " - 5 "
    QString rutaLog;       // the log file
    QString rutaAlterna;   // used when rutaLog cannot be written ("" for none)
    bool abrirAntes = false; // open (and create) the log before the box is shown
};

// Shows the error in a box (title: source, routine part, suffix; buttons
// default to Abort/Retry/Ignore with the critical icon) and logs the answer.
// 0 without a box or line when the error number is 0.
int ReportaError(const vb::ErrorVB &e, std::optional<int> botones, const QString &rutina, const InformeError &como);

} // namespace data
