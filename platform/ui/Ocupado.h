#pragma once
// One thing at a time: while the program is inside a save, a load or a
// search, what the operator does in its windows starts nothing inside it,
// and nothing the operator typed is lost without a word.
//
// The event pumps that run during the work (after each read, while a
// statement waits for the database, a busy loop's DoEvents) deliver
// painting, timers and the like. Keys, clicks, the wheel and shortcuts
// addressed to the program's widgets start nothing inside the work, except
// on widgets marked as cancel buttons (MarcaCancelable: a load's "Cancelar
// carga...", the wait notice):
// - text typed into a field (characters, Backspace, Enter) is kept and
//   delivered, in order, to that same field once the work has ended, from
//   the event loop it was typed in (type-ahead); a field gone, hidden or
//   disabled by then gets the beep instead;
// - anything else is refused: the system beep, and the window's busy line
//   (EstableceLineaEstado) says the program is busy;
// - a close the operator asks for (the title bar, or a control marked with
//   MarcaCierre) is held and carried out once the work has ended, from the
//   event loop it was asked in; a window closed inside the work would go on
//   being used by it after it was freed.
//
// A box the work shows (a message, an input box, a modal dialog) answers as
// usual: it is application-modal, so the windows below it take nothing.
//
// No widgets, so that the lowest layers (the database-access object) can
// pump through it. Used on the windows' thread only; elsewhere a pump just
// runs the thread's events.
#include <QString>

#include <functional>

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

// A command that closes its window (the main window's "Salir", a form's
// Cerrar): clicked while the work runs, it is a close of ventana, held as
// the title bar's is.
void MarcaCierre(QObject *control, QObject *ventana);
// A key (Qt::Key) that closes ventana: pressed in it while the work runs,
// a close held as the title bar's.
void MarcaTeclaCierre(QObject *ventana, int tecla);

// A barcode box: a whole scan typed into it during the work (characters
// and Enter in one burst, as a scanner types them) is the next barcode: it
// replaces the box's text when delivered.
void MarcaLectora(QObject *campo);

// The line where a window (and what is inside it) tells the operator it is
// busy: called with the busy text when its input is refused, and with an
// empty text once the work has ended. Released with the window.
void EstableceLineaEstado(QObject *ventana, std::function<void(const QString &texto)> linea);
// Told, for as long as dueno lives, when some work has lasted a moment
// (true: controls that take nothing meanwhile look disabled) and when it
// has ended (false).
void AvisoTrabajoLargo(QObject *dueno, std::function<void(bool largo)> aviso);

// Input the program cannot take now, on destino: the beep and the busy
// line of destino's window. For forms that refuse input themselves.
void Rechaza(QObject *destino);
// What the busy line says.
QString MensajeOcupado();

// Lets the pending events run under SoloCancelable.
void Bombea();

// A pump runs now (a SoloCancelable lives): events are being delivered from
// inside other work, between or during its statements.
bool Bombeando();

// Closes held and not yet carried out (tests).
int CierresRetenidos();
// Keys kept for their fields and not yet delivered (tests).
int TeclasRetenidas();
// Input refused since the program started (tests).
int Rechazos();

} // namespace ui
