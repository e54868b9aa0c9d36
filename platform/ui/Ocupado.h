#pragma once
// One thing at a time: while the program is inside a save, a load or a
// search, what the operator does in its windows starts nothing inside it.
//
// The event pumps that run during the work (after each read, while a
// statement waits for the database, a busy loop's DoEvents) deliver
// painting, timers and the like, but keys, clicks, the wheel and shortcuts
// addressed to the program's widgets are dropped, except on widgets marked
// as cancel buttons (MarcaCancelable: a load's "Cancelar carga...", the
// wait notice). A close the operator asks for is held and carried out once
// the work has ended, from the event loop it was asked in; a window closed
// inside the work would go on being used by it after it was freed.
//
// A box the work shows (a message, an input box, a modal dialog) answers as
// usual: it is application-modal, so the windows below it take nothing.
//
// Core only, so that the lowest layers (the database-access object) can
// pump through it. Used on the windows' thread only; elsewhere a pump just
// runs the thread's events.
class QObject;

namespace ui {

// Marks an object (a widget and everything inside it) as one that takes the
// operator's input while the work runs: the dynamic property
// "qvCancelaCarga" set to true.
void MarcaCancelable(QObject *o);

// A save, a load or a search, for as long as it lives. Nestable.
class Ocupado {
public:
    enum Tarea { Lectura, Grabacion };
    explicit Ocupado(Tarea tarea = Lectura);
    ~Ocupado();
    Ocupado(const Ocupado &) = delete;
    Ocupado &operator=(const Ocupado &) = delete;

    // A save was already running when this one began: the caller must not
    // start another inside it.
    bool Repetida() const { return repetida_; }

    // Anything running; a save running.
    static bool Activo();
    static bool Grabando();

private:
    bool grabacion_ = false;
    bool repetida_ = false;
    bool propio_ = false; // made on the windows' thread
};

// While one lives (a pump, or a statement that pumps), only the cancel
// buttons take the operator's input and every close is held.
class SoloCancelable {
public:
    SoloCancelable();
    ~SoloCancelable();
    SoloCancelable(const SoloCancelable &) = delete;
    SoloCancelable &operator=(const SoloCancelable &) = delete;

private:
    bool propio_ = false;
};

// A box or modal dialog shown: until it ends, its windows take the input as
// usual (work started from inside it is guarded again).
class CajaAbierta {
public:
    CajaAbierta();
    ~CajaAbierta();
    CajaAbierta(const CajaAbierta &) = delete;
    CajaAbierta &operator=(const CajaAbierta &) = delete;

    // A box or modal dialog is open now (its own event loop runs).
    static bool Alguna();

private:
    bool propio_ = false;
};

// Lets the pending events run under SoloCancelable.
void Bombea();

// A pump runs now (a SoloCancelable lives): events are being delivered from
// inside other work, between or during its statements.
bool Bombeando();

// Closes held and not yet carried out (tests).
int CierresRetenidos();

} // namespace ui
