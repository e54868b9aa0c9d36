#pragma once
// The next free numeric article code, for the edit form's Nuevo and the
// quick-entry save: one more than the largest right-aligned code of digits
// only (a code with letters, an embedded blank or an 'e' never counts), the
// count kept in text so a long code loses no digit.
//
// The edit form only proposes a code (its code check refuses one in use);
// the quick-entry save takes it at once, so there the search also moves on
// while the code is taken in another form and refuses one that any other
// way (a barcode, a supplier's code...) resolves to an article.
#include <QString>

#include <functional>

namespace codigos {

struct BusquedaCodigo {
    // Keeps the zeros on the left of the largest code ("0099" gives
    // "0100"); without it the codes that begin with 0 are passed over for
    // the largest one that does not.
    bool conCeros = false;
    // Searches upward while the candidate is taken (codes compared trimmed)
    // and refuses one that ExisteArticulo resolves. Without it the code
    // follows every number in use, the full-width ones too.
    bool libre = false;
    // With libre: "Buscando Codigo " + the candidate (right-aligned to 25) at
    // each step upward; the search yields to the event loop once a step.
    std::function<void(const QString &)> progreso;
};

enum class Resultado {
    Propuesto,      // codigo is the new code
    LecturaFallida, // a read failed (the data layer reported it): a guess would be a code in use
    SinNumeroLibre, // past 25 nines: no number fits the code's width
    Resuelto,       // another way already resolves codigo to an article
    SinPasos,       // still taken after kPasosBusquedaCodigo steps
};

struct CodigoNuevo {
    Resultado resultado = Resultado::LecturaFallida;
    // Digits without blanks: the new code, or the candidate refused (empty
    // after a failed read).
    QString codigo;
};

// Reads through gConexion, whose lost-link rule reconnects before the
// operator's Retry. Shows nothing itself: each form words its refusal.
CodigoNuevo BuscaCodigoNuevo(const BusquedaCodigo &busqueda = {});

// The leading number of a text plus one, exactly, as digits; zeros on the
// left kept to the width of the text's number ("0099" gives "0100").
QString SiguienteNumero(const QString &texto);

constexpr int kPasosBusquedaCodigo = 1000;

} // namespace codigos
