#pragma once
// While a long statement runs (the grid's count or page, the lookup list's
// query), the window stays alive:
// the engine's statement pump processes the pending events (paint, the
// notice's animation timer, the progress bar), and only widgets marked as
// load cancel buttons (MarcaCancelaCarga: the grid's "Cancelar carga..." and
// the loading notice) take the mouse and keys, so no other command, and no
// other load, can start inside the running one. Closing a window waits.
#include "platform/ado/StatementPump.h"

#include <QObject>
#include <functional>
#include <memory>

class QWidget;

// Marks a widget (and everything inside it) as clickable during a load: its
// dynamic property "qvCancelaCarga" set to true, which lower layers (the
// loading notice) set themselves.
void MarcaCancelaCarga(QWidget *w);

class CargaViva {
public:
    // cancelado: read at each pump; true stops the statement.
    explicit CargaViva(std::function<bool()> cancelado);
    ~CargaViva();
    CargaViva(const CargaViva &) = delete;
    CargaViva &operator=(const CargaViva &) = delete;

private:
    class Filtro;
    std::unique_ptr<Filtro> filtro_;
    std::unique_ptr<ado::StatementPump> pump_;
};
