#pragma once
// A save made of several reads and scripts, kept whole: one transaction on
// the main connection around all of it. A read or statement of the main
// connection that fails inside it (or a reconnection, which loses the
// transaction) fails the whole save: later statements are refused (their
// callers see the refusal in the error list, as any failed statement) and
// the end rolls everything back. Scripts run inside it nest in the outer
// transaction, so nothing is stored before the end. No box waits for the
// operator while it holds the write lock: the boxes of its steps are kept
// and shown once it has ended (ui::CajasRetenidas).
#include "platform/ui/Interaction.h"

#include <QString>

#include <memory>

class DB_Dll;

namespace data {

class GrabacionUnica {
public:
    // Starts the transaction on gConexion; a start that fails is a failed save.
    GrabacionUnica();
    // The same on another connection object (the replication's target).
    explicit GrabacionUnica(DB_Dll &db);
    // Rolls back when Termina was not called.
    ~GrabacionUnica();
    GrabacionUnica(const GrabacionUnica &) = delete;
    GrabacionUnica &operator=(const GrabacionUnica &) = delete;

    // Something failed since the start.
    bool Fallo() const;
    // Commits when nothing failed, else rolls back. True when committed.
    bool Termina();
    // Marks the save failed (a step of the caller's own that failed).
    void Cancela() { cancelada_ = true; }
    // After Termina: an error report of a step, shown once the save had
    // been rolled back, was answered Retry: the caller makes the whole
    // save again.
    bool ReintentoPedido() const { return reintento_; }

    // The save in progress on that connection object, or null.
    static GrabacionUnica *Activa(const DB_Dll *db);

    // The text of a statement refused because the save had already failed.
    static QString MensajeCancelada();
    // What the operator is told of a save that ended rolled back with
    // nothing reported yet: the operator's stop of a wait for the
    // database, a start that timed out, or MensajeCancelada.
    QString Mensaje() const;

private:
    // The error of the start or of the commit, when one of them failed.
    long errorNumero_ = 0;
    QString errorTexto_;
    DB_Dll *db_ = nullptr;
    GrabacionUnica *anterior_ = nullptr;
    long fallosAlInicio_ = 0;
    bool cancelada_ = false;
    bool terminada_ = false;
    bool reintento_ = false;
    std::unique_ptr<ui::CajasRetenidas> cajas_;
};

} // namespace data
