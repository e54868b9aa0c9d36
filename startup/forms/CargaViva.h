#pragma once
// While a long statement runs (the grid's count or page, the lookup list's
// query), the window stays alive:
// the engine's statement pump processes the pending events (paint, the
// notice's animation timer, the progress bar), and only widgets marked as
// load cancel buttons (MarcaCancelaCarga: the grid's "Cancelar carga..." and
// the loading notice) take the mouse and keys, so no other command, and no
// other load, can start inside the running one. A close asked for meanwhile
// is carried out after the load (platform/ui/Ocupado.h).
#include "platform/ado/StatementPump.h"

#include <QObject>
#include <functional>
#include <memory>

class QWidget;

// Marks a widget (and everything inside it) as clickable during a load: its
// dynamic property "qvCancelaCarga" set to true, which lower layers (the
// loading notice) set themselves.
void MarcaCancelaCarga(QWidget *w);

// The same rule for a moment: while it lives only the load cancel buttons
// take the mouse and keys (CargaViva holds one for its whole life; a wait
// that pumps only now and then holds one around each pump, so a box the
// work shows between its statements answers as usual).
class SoloCancelaCarga {
public:
    SoloCancelaCarga();
    ~SoloCancelaCarga();
    SoloCancelaCarga(const SoloCancelaCarga &) = delete;
    SoloCancelaCarga &operator=(const SoloCancelaCarga &) = delete;

private:
    class Filtro;
    std::unique_ptr<Filtro> filtro_;
};

class CargaViva {
public:
    // cancelado: read at each pump; true stops the statement.
    explicit CargaViva(std::function<bool()> cancelado);
    ~CargaViva();
    CargaViva(const CargaViva &) = delete;
    CargaViva &operator=(const CargaViva &) = delete;

private:
    SoloCancelaCarga filtro_;
    std::unique_ptr<ado::StatementPump> pump_;
};
