#pragma once
// The skin the user chose: its number from the suite configuration file
// (section <WINDOWS USER>_<DATABASE>Styles, key "Styles", default 4) and
// the style file of each number in the program's Styles folder.
#include <QString>

extern short gEstilo; // the skin number last read; 0 until then

namespace startup {

struct ArchivoEstilo {
    QString ruta;        // a style file, or a folder holding `ajustes`
    QString ajustes;     // the settings file inside a folder skin; "" for a file
};

// The number at the start of the text, rounded half to even; 0 when the
// text does not begin with a number.
short NumeroDeEstilo(const QString &texto);
// Reads the choice (and stores it in gEstilo).
short LeeEstilo();
ArchivoEstilo ArchivoDeEstilo(short numero);
// Style sheets past this size are not applied.
inline constexpr qint64 kLargoMaximoHoja = 256 * 1024;

// The style sheet text of a skin; empty when its file is missing, is not
// text, or is larger than kLargoMaximoHoja.
QString HojaDeEstilo(const ArchivoEstilo &archivo);

// Writes the program's default style sheets into <program folder>/Styles
// where they are missing; existing files are kept.
bool InstalaEstilosPorDefecto(const QString &carpetaPrograma);

} // namespace startup
