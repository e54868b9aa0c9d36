#pragma once
// The program's services handed to the layers below before a window opens:
// one wiring for the entry, the tests and the benchmarks, and one call that
// takes it all back.
#include "startup/InicioAplicacion.h"

#include <QString>

#include <functional>
#include <optional>

namespace servicios {

struct Cableado {
    // The suite's session text, the program's own switches left out.
    QString lineaDeComandos;
    // The arguments as they came, which key the grid's saved columns; unset,
    // the grid reads the process's own.
    std::optional<QString> lineaColumnas;
    // Runs one of the program's view scripts; empty, the installed file (or
    // the program's copy written beside it first) through the script runner.
    std::function<void(const QString &ruta)> ejecutorScript;
    // Where the lookups find their query definitions; empty, the data
    // folder's "consultas.tvl" on the main connection's string.
    startup::PreparacionConsultas consultas;
    // The lookup dialogs, the family tree, the script runner's forms and the
    // grid's page in the configuration form; tests that answer the lookups
    // themselves leave them out.
    bool dialogos = true;
    // The hotel article form, which the hotel parameter opens.
    bool hotel = true;
};

void Instala(const Cableado &c = {});

// Back to a fresh start: the road's forms closed, the article window's and
// the lookups' hooks taken back, the road's globals cleared.
void Reinicia();

} // namespace servicios
