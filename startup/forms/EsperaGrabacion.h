#pragma once
// A save on the main connection that may have to wait for the database
// (another program writing holds its lock; a commit waits for another's
// read): while one of its statements waits, the window stays alive, and
// once that wait has lasted a moment the progress notice shows with its
// Cancelar, as during a long read. Cancelar stops the statement and every
// later one of the save, which then ends rolled back and says so. The boxes
// the save shows between its statements answer as usual; the save's own
// windows take nothing meanwhile (platform/ui/Ocupado.h).
#include "startup/forms/AvisoEspera.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>
#include <optional>

namespace ado {
class StatementPump;
}

class EsperaGrabacion {
public:
    explicit EsperaGrabacion(QString titulo = QStringLiteral("Grabando"),
                             QString linea = QStringLiteral("Esperando la base de datos..."));
    ~EsperaGrabacion();
    EsperaGrabacion(const EsperaGrabacion &) = delete;
    EsperaGrabacion &operator=(const EsperaGrabacion &) = delete;

    // The operator pressed Cancelar.
    bool Cancelada() const { return cancelada_; }

private:
    bool Bombea();

    QString titulo_, linea_;
    std::optional<AvisoEspera> aviso_;  // from the start of the wait that lasts
    QElapsedTimer ultimo_;              // since the last pump: a pause ends a wait
    bool cancelada_ = false;
    std::unique_ptr<ado::StatementPump> pump_;
};
