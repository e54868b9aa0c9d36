#pragma once
// The save of the barcode quick-entry form, without a window: the form
// hands over what the operator typed or the form showed, and every
// statement of the save (reference rows, article row, price-list row,
// inherited unit equivalences, picture path, scale code, automatic
// barcode), with every read it needs, runs inside one data::GrabacionUnica:
// all of it is stored or nothing is. The copy to the points of sale is the
// caller's, after a stored save.
#include "data/ParesSQL.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A category, brand or unit as the form shows it.
struct ReferenciaAlta {
    QString codigo;      // the code box: the code of the row chosen or shown
    QString mostrada;    // the description shown for that code ("" for none)
    QString descripcion; // the description box
};

struct ArticuloAlta {
    bool nuevo = false; // create with a new code, else update `codigo`
    QString codigo;     // the existing article's code

    // The boxes to write; an absent one is not written (nobody touched it).
    std::optional<QString> barra, descripcion, costo, precio, tasaIva, utilidad, familia, cuentaProveedor,
        codigoArtProveedor, rutaImagen;
    std::optional<bool> exento, pesable;
    std::optional<ReferenciaAlta> rubro, tipo, unidad;

    bool conImagen = false;  // the form holds a picture for the article
    bool retail = false;     // setting RETAIL as the form read it
    QString carpetaImagenes; // setting RutaImagenes, trimmed
    int digitosBalanza = 5;

    // The new article's code right-aligned to 25 (nullopt: refused, already
    // told). Called inside the save, once per attempt.
    std::function<std::optional<QString>()> codigoNuevo;
    // The code of the row of a table holding a description, or the next free
    // code with *nuevo set for a description no row holds ("" when none).
    std::function<QString(const QString &tabla, QString &descripcion, bool *nuevo)> codigoPorDescripcion;
    // For a save whose article is to be copied: called with its code
    // (right-aligned to 25) once every statement ran, before the commit, so
    // the copy owed can be recorded first; false (told there) stores nothing.
    std::function<bool(const QString &codigo)> antesDeConfirmar;
};

struct ResultadoAlta {
    bool grabado = false;
    QString codigo;         // right-aligned to 25
    QString barra;          // the barcode stored (a weighable article's scale code)
    QString rubro, tipo, unidad; // the codes stored, right-aligned to 4 (empty when not written)
    QStringList sentencias; // the statements of the last script run
    bool replicar = false;  // the stored article is to be copied to the points of sale
};

// The whole save. Failures are told to the operator here or by the layer
// that met them; a failed save stores nothing.
ResultadoAlta GuardarArticuloAlta(const ArticuloAlta &a);

// The scale code: the article code as a number of at least `digitos` digits.
QString CodigoBalanza(const QString &codigo, int digitos);

// The unit equivalences that other articles share for a unit, given again
// to a new article (each removed first, then inserted), appended to s.
// False when the read failed.
bool ArmaEquivalenciasHeredadas(const QString &codigo, const QString &unidad, ListaSentencias &s);
