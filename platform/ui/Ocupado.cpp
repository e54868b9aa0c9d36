#include "platform/ui/Ocupado.h"

#include "platform/ui/Interaction.h"
#include "platform/vb/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

namespace {

const char *const kMarca = "qvCancelaCarga";

// Retries of a held close while a box of the work still shows.
constexpr int kReintentoMs = 50;
// Keys of one scan come this close together (a scanner types 13 digits and
// Enter in about 50 ms; nobody types that fast by hand).
constexpr qint64 kRafagaMs = 60;
// Fewer characters than this before the Enter are typing, not a scan.
constexpr int kMinimoLectura = 3;
// Work that lasts this long shows its idle controls disabled.
constexpr qint64 kTrabajoLargoMs = 300;
// One beep for a burst of refused input.
constexpr qint64 kEntreTimbresMs = 300;


bool marcado(const QObject *o)
{
    for (; o; o = o->parent())
        if (o->property(kMarca).toBool())
            return true;
    return false;
}

bool hiloDeVentanas()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

class Filtro;

// A key typed into a field during the work, for that field afterwards.
struct Tecla {
    QPointer<QObject> campo;
    std::unique_ptr<QKeyEvent> evento;
    qint64 ms = 0;  // when it came
    int nivel = 0;  // the event loop it was typed in
};

template <class F>
struct DeVentana {
    QPointer<QObject> ventana;
    F f;
};

struct Estado {
    int ocupados = 0;
    int grabaciones = 0;
    int bombas = 0;
    // For each box open: the pumps and the work running when it opened.
    std::vector<std::pair<int, int>> cajas;
    std::vector<QPointer<QObject>> cierres;
    int nivelCierres = 0; // the event loop the first held close was asked in
    bool liberacionPedida = false;
    Filtro *filtro = nullptr; // made once, on the windows' thread
    bool instalado = false;
    vb::EventPump bombaAnterior;

    std::deque<Tecla> teclas;
    bool entregando = false;
    QElapsedTimer reloj; // for the keys' arrival
    std::vector<std::pair<QPointer<QObject>, QPointer<QObject>>> controlesCierre; // control, its window
    std::vector<std::pair<QPointer<QObject>, int>> teclasCierre;                  // window, key
    std::vector<QPointer<QObject>> lectoras;                                      // barcode boxes
    std::vector<DeVentana<std::function<void(const QString &)>>> lineas;
    std::vector<QPointer<QObject>> lineasAvisadas; // windows told they are busy
    std::vector<DeVentana<std::function<void(bool)>>> avisosLargo;
    QElapsedTimer inicioTrabajo; // valid from the work's start to its end
    bool largoAvisado = false;
    int rechazos = 0;
    QElapsedTimer ultimoTimbre;
};

Estado &estado()
{
    static Estado s;
    return s;
}

int nivelDeBucle() { return QThread::currentThread()->loopLevel(); }

void retiene(QObject *o)
{
    Estado &s = estado();
    if (s.cierres.empty())
        s.nivelCierres = nivelDeBucle();
    else
        s.nivelCierres = std::min(s.nivelCierres, nivelDeBucle());
    for (const QPointer<QObject> &p : s.cierres)
        if (p == o)
            return;
    s.cierres.emplace_back(o);
}

bool enCurso()
{
    const Estado &s = estado();
    return s.ocupados > 0 || s.bombas > 0;
}

qint64 ahora()
{
    Estado &s = estado();
    if (!s.reloj.isValid())
        s.reloj.start();
    return s.reloj.elapsed();
}

// A widget that takes typed text.
bool esCampo(const QObject *o)
{
    return o->inherits("QLineEdit") || o->inherits("QAbstractSpinBox") || o->inherits("QTextEdit") ||
           o->inherits("QPlainTextEdit");
}

bool esEnter(const QKeyEvent &k) { return k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter; }

// Characters, Backspace and Enter: what type-ahead carries. Commands (F
// keys, Escape, Tab, Ctrl or Alt combinations) are refused.
bool esTexto(const QKeyEvent &k)
{
    if (k.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (k.key() == Qt::Key_Backspace || esEnter(k))
        return true;
    const QString t = k.text();
    return !t.isEmpty() && t.at(0).isPrint();
}

bool esCaracter(const QKeyEvent &k) { return !esEnter(k) && k.key() != Qt::Key_Backspace && esTexto(k); }

QObject *ventanaDe(const std::vector<std::pair<QPointer<QObject>, QPointer<QObject>>> &lista, const QObject *o)
{
    for (; o; o = o->parent())
        for (const auto &p : lista)
            if (p.first == o)
                return p.second;
    return nullptr;
}

QObject *ventanaConTecla(const QObject *o, int tecla)
{
    for (; o; o = o->parent())
        for (const auto &p : estado().teclasCierre)
            if (p.first == o && p.second == tecla)
                return p.first;
    return nullptr;
}

void retiene(QObject *o);
void pideLiberacion(int demoraMs);
void quitaFiltro();

void timbre()
{
    Estado &s = estado();
    ++s.rechazos;
    if (s.ultimoTimbre.isValid() && s.ultimoTimbre.elapsed() < kEntreTimbresMs)
        return;
    s.ultimoTimbre.start();
    if (Backend *b = CurrentBackend())
        b->beep();
}

void avisaOcupado(const QObject *o)
{
    Estado &s = estado();
    for (; o; o = o->parent())
        for (auto &l : s.lineas)
            if (l.ventana == o && l.f) {
                if (std::find(s.lineasAvisadas.begin(), s.lineasAvisadas.end(), l.ventana) == s.lineasAvisadas.end())
                    s.lineasAvisadas.push_back(l.ventana);
                l.f(MensajeOcupado());
                return;
            }
}

// The whole scan that begins at the front of the kept keys: its length
// (characters and the Enter), or 0 when the front begins none.
size_t rafagaAlFrente()
{
    const std::deque<Tecla> &t = estado().teclas;
    const auto &l = estado().lectoras;
    if (t.empty() || !t.front().campo || std::find(l.begin(), l.end(), t.front().campo) == l.end())
        return 0;
    size_t i = 0;
    for (; i < t.size(); ++i) {
        if (t[i].campo != t.front().campo || (i > 0 && t[i].ms - t[i - 1].ms > kRafagaMs))
            return 0;
        if (esEnter(*t[i].evento))
            break;
        if (!esCaracter(*t[i].evento))
            return 0;
    }
    return i < t.size() && i >= size_t(kMinimoLectura) ? i + 1 : 0;
}

bool tomaTexto(const QObject *campo)
{
    return campo && campo->property("enabled").toBool() && campo->property("visible").toBool();
}

// Delivers the kept keys, oldest first, while no work runs: a key that
// starts work of its own (Enter looking a barcode up) leaves the rest for
// when that has ended, with what was typed meanwhile after them.
void entregaTeclas()
{
    Estado &s = estado();
    if (s.entregando)
        return;
    s.entregando = true;
    size_t rafaga = 0; // keys of a scan still to deliver
    while (!s.teclas.empty() && !enCurso()) {
        if (nivelDeBucle() > s.teclas.front().nivel) {
            // A box's own loop: the field below it takes them after the box.
            pideLiberacion(kReintentoMs);
            break;
        }
        if (rafaga == 0 && (rafaga = rafagaAlFrente()) > 0 && tomaTexto(s.teclas.front().campo))
            s.teclas.front().campo->setProperty("text", QString()); // the next barcode, not more of this one
        Tecla t = std::move(s.teclas.front());
        s.teclas.pop_front();
        if (rafaga > 0)
            --rafaga;
        if (!tomaTexto(t.campo)) {
            timbre();
            continue;
        }
        // Where it was typed: the field's own handlers run as for a key
        // typed into it (a field that had lost the focus to the work gets
        // it back).
        if (!t.campo->property("focus").toBool())
            QMetaObject::invokeMethod(t.campo.data(), "setFocus");
        if (t.campo)
            QCoreApplication::sendEvent(t.campo.data(), t.evento.get());
    }
    s.entregando = false;
}

// The work has ended: its busy lines and its disabled controls go back.
void finDeTrabajo()
{
    Estado &s = estado();
    if (enCurso())
        return;
    s.inicioTrabajo.invalidate();
    std::vector<QPointer<QObject>> avisadas;
    avisadas.swap(s.lineasAvisadas);
    for (const QPointer<QObject> &v : avisadas)
        for (auto &l : s.lineas)
            if (v && l.ventana == v && l.f)
                l.f(QString());
    if (std::exchange(s.largoAvisado, false)) {
        auto avisos = s.avisosLargo;
        for (auto &a : avisos)
            if (a.ventana && a.f)
                a.f(false);
    }
}

void avisaLargo()
{
    Estado &s = estado();
    if (s.largoAvisado || !s.inicioTrabajo.isValid() || s.inicioTrabajo.elapsed() < kTrabajoLargoMs)
        return;
    s.largoAvisado = true;
    auto avisos = s.avisosLargo;
    for (auto &a : avisos)
        if (a.ventana && a.f)
            a.f(true);
}

template <class Lista>
void podaLista(Lista &l)
{
    l.erase(std::remove_if(l.begin(), l.end(), [](const auto &e) { return !e.ventana; }), l.end());
}

class Filtro : public QObject {
    static void guarda_(QObject *o, const QKeyEvent &k)
    {
        Tecla t;
        t.campo = o;
        t.evento.reset(k.clone());
        t.ms = ahora();
        t.nivel = nivelDeBucle();
        estado().teclas.push_back(std::move(t));
    }

    // Input that comes after the work, while what was typed during it is
    // still to be delivered: that goes first, and text still waiting behind
    // a box keeps its place in the line.
    static bool despuesDeLoRetenido(QObject *o, QEvent *e)
    {
        entregaTeclas();
        const Estado &s = estado();
        // A box open now takes its own keys; the kept ones wait for it.
        if (s.teclas.empty() || e->type() != QEvent::KeyPress || !s.cajas.empty() ||
            nivelDeBucle() > s.teclas.front().nivel)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (!esCampo(o) || !esTexto(*k))
            return false;
        guarda_(o, *k);
        pideLiberacion(kReintentoMs);
        return true;
    }

public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        bool cierre = false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::Drop:
            // Events still addressed to a window go on to its widgets,
            // where they are judged.
            if (!o->isWidgetType())
                return false;
            break;
        case QEvent::Shortcut:
            break; // to the shortcut or action itself
        case QEvent::Close:
            if (!o->isWidgetType())
                return false;
            cierre = true;
            break;
        default:
            avisaLargo();
            return false;
        }
        const Estado &s = estado();
        // Inside a box the work showed, only work started from the box is
        // guarded: the box itself answers.
        const bool guarda = s.cajas.empty()
                                ? (s.bombas > 0 || s.ocupados > 0)
                                : (s.bombas > s.cajas.back().first || s.ocupados > s.cajas.back().second);
        if (!guarda) {
            if (!enCurso() && !s.teclas.empty() && !s.entregando && !cierre && e->type() != QEvent::KeyRelease &&
                e->type() != QEvent::ShortcutOverride)
                return despuesDeLoRetenido(o, e);
            return false;
        }
        if (marcado(o))
            return false;
        if (cierre) {
            // Between the statements of a save the program closes its own
            // notices; only the operator's close waits.
            if (s.bombas == 0 && !e->spontaneous())
                return false;
            e->ignore();
            retiene(o);
            return true;
        }
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(e);
            if (QObject *v = ventanaConTecla(o, k->key())) {
                retiene(v);
                return true;
            }
            if (esCampo(o) && esTexto(*k)) {
                guarda_(o, *k);
                return true;
            }
            Rechaza(o);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (QObject *v = ventanaDe(s.controlesCierre, o)) {
                retiene(v);
                return true;
            }
            Rechaza(o);
            return true;
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::Drop:
            Rechaza(o);
            return true;
        default:
            return true; // the other half of what was judged (a release)
        }
    }
};

void libera();

void pideLiberacion(int demoraMs)
{
    Estado &s = estado();
    const bool algo = !s.cierres.empty() || !s.teclas.empty() || !s.lineasAvisadas.empty() || s.largoAvisado ||
                      s.inicioTrabajo.isValid();
    if (!algo || s.liberacionPedida || !QCoreApplication::instance())
        return;
    s.liberacionPedida = true;
    QTimer::singleShot(demoraMs, QCoreApplication::instance(), [] {
        estado().liberacionPedida = false;
        libera();
    });
}

void libera()
{
    Estado &s = estado();
    if (enCurso())
        return; // the end of that work asks again
    finDeTrabajo();
    // What was typed first, then the closes: a window closing goes with
    // what its fields were given.
    entregaTeclas();
    quitaFiltro();
    if (enCurso() || s.cierres.empty())
        return;
    if (nivelDeBucle() > s.nivelCierres) {
        // A box's own loop: the window goes once the code that showed the
        // box is done with it.
        pideLiberacion(kReintentoMs);
        return;
    }
    std::vector<QPointer<QObject>> cierres;
    cierres.swap(s.cierres);
    for (const QPointer<QObject> &w : cierres)
        if (w)
            QMetaObject::invokeMethod(w.data(), "close");
}

// The filter is in place while any work or pump runs.
void empieza()
{
    Estado &s = estado();
    if (s.instalado)
        return;
    if (!s.inicioTrabajo.isValid())
        s.inicioTrabajo.start();
    if (!s.filtro)
        s.filtro = new Filtro;
    QCoreApplication::instance()->installEventFilter(s.filtro);
    s.instalado = true;
}

void quitaFiltro()
{
    Estado &s = estado();
    if (enCurso() || !s.instalado || !s.teclas.empty())
        return; // kept keys are delivered before anything typed after them
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(s.filtro);
    s.instalado = false;
}

void termina()
{
    Estado &s = estado();
    if (enCurso() || !s.instalado)
        return;
    quitaFiltro();
    pideLiberacion(0);
}

} // namespace

void MarcaCancelable(QObject *o)
{
    if (o)
        o->setProperty(kMarca, true);
}

void MarcaCierre(QObject *control, QObject *ventana)
{
    if (control && ventana)
        estado().controlesCierre.emplace_back(control, ventana);
}

void MarcaTeclaCierre(QObject *ventana, int tecla)
{
    if (ventana)
        estado().teclasCierre.emplace_back(ventana, tecla);
}

void MarcaLectora(QObject *campo)
{
    if (!campo)
        return;
    auto &l = estado().lectoras;
    l.erase(std::remove_if(l.begin(), l.end(), [](const QPointer<QObject> &p) { return p.isNull(); }), l.end());
    l.emplace_back(campo);
}

void EstableceLineaEstado(QObject *ventana, std::function<void(const QString &)> linea)
{
    if (!ventana)
        return;
    Estado &s = estado();
    podaLista(s.lineas);
    for (auto &l : s.lineas)
        if (l.ventana == ventana) {
            l.f = std::move(linea);
            return;
        }
    s.lineas.push_back({ventana, std::move(linea)});
}

void AvisoTrabajoLargo(QObject *dueno, std::function<void(bool)> aviso)
{
    if (!dueno)
        return;
    podaLista(estado().avisosLargo);
    estado().avisosLargo.push_back({dueno, std::move(aviso)});
}

void Rechaza(QObject *destino)
{
    timbre();
    avisaOcupado(destino);
    pideLiberacion(0);
}

QString MensajeOcupado()
{
    return QStringLiteral("El programa está ocupado: espere a que termine lo que está haciendo.");
}

Ocupado::Ocupado(Tarea tarea) : grabacion_(tarea == Grabacion), propio_(hiloDeVentanas())
{
    if (!propio_)
        return;
    Estado &s = estado();
    repetida_ = grabacion_ && s.grabaciones > 0;
    if (s.ocupados++ == 0) {
        // A busy loop's DoEvents inside the work is guarded as well.
        s.bombaAnterior = vb::SetEventPump([] {
            SoloCancelable solo;
            if (estado().bombaAnterior)
                estado().bombaAnterior();
            else
                QCoreApplication::processEvents();
        });
    }
    if (grabacion_)
        ++s.grabaciones;
    empieza();
}

Ocupado::~Ocupado()
{
    if (!propio_)
        return;
    Estado &s = estado();
    if (grabacion_)
        --s.grabaciones;
    if (--s.ocupados == 0)
        vb::SetEventPump(std::exchange(s.bombaAnterior, {}));
    termina();
}

bool Ocupado::Activo() { return estado().ocupados > 0; }

bool Ocupado::Grabando() { return estado().grabaciones > 0; }

SoloCancelable::SoloCancelable() : propio_(hiloDeVentanas())
{
    if (!propio_)
        return;
    ++estado().bombas;
    empieza();
}

SoloCancelable::~SoloCancelable()
{
    if (!propio_)
        return;
    --estado().bombas;
    termina();
}

CajaAbierta::CajaAbierta() : propio_(hiloDeVentanas())
{
    if (propio_)
        estado().cajas.emplace_back(estado().bombas, estado().ocupados);
}

bool CajaAbierta::Alguna() { return !estado().cajas.empty(); }

CajaAbierta::~CajaAbierta()
{
    if (propio_ && !estado().cajas.empty())
        estado().cajas.pop_back();
}

void Bombea()
{
    SoloCancelable solo;
    avisaLargo();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool Bombeando()
{
    return estado().bombas > 0;
}

int TeclasRetenidas() { return int(estado().teclas.size()); }

int Rechazos() { return estado().rechazos; }

int CierresRetenidos()
{
    int n = 0;
    for (const QPointer<QObject> &p : estado().cierres)
        n += p ? 1 : 0;
    return n;
}

} // namespace ui
