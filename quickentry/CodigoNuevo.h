#pragma once
// The quick-entry save's new article code: the one new-code search
// (articles/CodigoNuevo.h) with the zeros on the left of the largest code
// kept, searched upward while taken and refused when any of the system's
// ways already resolves it to an article.
#include "articles/CodigoNuevo.h"

#include <QString>
#include <functional>

namespace quickentry {

struct CodigoNuevo {
    bool aceptado = false;
    QString codigo; // right-aligned to 25
};

// progreso receives "Buscando Codigo " + the candidate at every step of the
// search (the form shows it and the loop yields once per pass). A refusal
// is shown in a box here; a failed read only in the data layer's report.
// The search is bounded.
CodigoNuevo NuevoCodigoArticulo(const std::function<void(const QString &)> &progreso = {});

using codigos::SiguienteNumero;

} // namespace quickentry
