#pragma once
// Per-user form layouts kept in TA_CONFIG_FORM: the rows, their statements
// and the reads of one form key, without any window. The walk over a form's
// controls is in startup/forms/ConfigFormWidgets.h.
//
// A row is keyed by form (form name + suffix), user (gUsuarioLogeado, empty
// for a layout shared by all users), object type, control name, property
// and data field; reads take the rows in id (insertion) order.
#include <QString>
#include <QStringList>

#include <vector>

namespace configform {

inline constexpr int kLargoFormulario = 100;
inline constexpr int kLargoCampo = 50;

// One saved value.
struct Fila {
    QString tipo;      // TIPOOBJETO
    QString nombre;    // NOMBRE
    QString propiedad; // PROPIEDAD
    QString datafield; // DATAFIELD
    QString valor;     // VALOR
};

// The form key: the form's name followed by the suffix.
QString ClaveFormulario(const QString &formulario, const QString &sufijo);
// gUsuarioLogeado, or empty when the suffix holds "@".
QString ClaveUsuario(const QString &sufijo);

// The DELETE of one save: every row of the form and user keys or, with a
// control name, the rows of that control name or type name.
QString SentenciaBorrado(const QString &claveForm, const QString &claveUsuario, const QString &control);
// The INSERT of one row, every value cut to its limit and quoted.
QString SentenciaInsercion(const QString &claveForm, const QString &claveUsuario, const Fila &fila);
// The read of one property's rows, in id order. With conDataField false the
// data field is not compared (the form's own rows, which older saves wrote
// with whatever data field was left over).
QString SentenciaLectura(const QString &claveForm, const QString &claveUsuario, const QString &tipo,
                         const QString &nombre, const QString &datafield, const QString &propiedad,
                         bool conDataField = true);

// Replaces the rows of one save on the main connection in one transaction:
// the DELETE, then one INSERT per row. A failed statement rolls everything
// back, so the rows saved before are kept. Nothing is shown or logged; false
// when the save was rolled back or the connection is not open.
bool GrabaFilas(const QString &claveForm, const QString &claveUsuario, const QString &control,
                const std::vector<Fila> &filas);

// The values of a property's rows in id order; empty when none (or the read
// failed).
QStringList LeeValores(const QString &claveForm, const QString &claveUsuario, const QString &tipo,
                       const QString &nombre, const QString &datafield, const QString &propiedad,
                       bool conDataField = true);

// A form's place and size in twips.
struct Posicion {
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
};
// Keeps a restored form on a screen of the given size (twips): an edge
// before 0 or past the screen goes to 0, a width past the screen becomes the
// screen's, and width and height are at least 3500.
Posicion AjustaAPantalla(Posicion p, int anchoPantalla, int altoPantalla);

} // namespace configform
