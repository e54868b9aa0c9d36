#pragma once
// The next free numeric article code for a new article: one more than the
// largest right-aligned numeric code (its zeros on the left kept), searched
// upward while taken, refused when any of the system's ways already resolves
// it to an article.
#include <QString>
#include <functional>

namespace quickentry {

struct CodigoNuevo {
    bool aceptado = false;
    QString codigo; // right-aligned to 25
};

// progreso receives "Buscando Codigo " + the candidate at every step of the
// search (the form shows it and the loop yields once per pass). A refusal
// is shown in a box here. The search is bounded.
CodigoNuevo NuevoCodigoArticulo(const std::function<void(const QString &)> &progreso = {});

// The leading number of a text plus one, exactly, as digits; zeros on the
// left kept to the width of the text's number ("0099" gives "0100").
QString SiguienteNumero(const QString &texto);

constexpr int kPasosBusquedaCodigo = 1000;

} // namespace quickentry
