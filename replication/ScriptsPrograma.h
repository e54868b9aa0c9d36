#pragma once
// The program's own script files, installed in the program folder: the
// scripts that create the price-sheet views the main window reads. They are
// compiled in (resources under :/scripts/) and written to the program folder
// when missing there, so a fresh installation can create its views; a file
// already in the folder is left as the installer put it.
#include <QString>
#include <QStringList>

namespace ScriptsPrograma {

inline const QString kPlanillaPrecios = QStringLiteral("VT_PLANILLA_PRECIOS.sql");
inline const QString kPlanillaResumido = QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDO.sql");

// The script's path in the installation's program folder.
QString Ruta(const QString &nombre);

// Writes the compiled-in script to the program folder when it is not there.
// True when the file is in the folder afterwards.
bool Asegura(const QString &nombre);

// The compiled-in text of a script (its bytes as stored); empty when the
// program carries no script of that name.
QByteArray Incorporado(const QString &nombre);

} // namespace ScriptsPrograma
