#include "platform/ui/Ocupado.h"

#include "platform/vb/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace ui {

namespace {

const char *const kMarca = "qvCancelaCarga";

// Retries of a held close while a box of the work still shows.
constexpr int kReintentoMs = 50;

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

class Filtro : public QObject {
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
            return false;
        }
        const Estado &s = estado();
        // Inside a box the work showed, only work started from the box is
        // guarded: the box itself answers.
        const bool guarda = s.cajas.empty()
                                ? (s.bombas > 0 || s.ocupados > 0)
                                : (s.bombas > s.cajas.back().first || s.ocupados > s.cajas.back().second);
        if (!guarda || marcado(o))
            return false;
        if (!cierre)
            return true;
        // Between the statements of a save the program closes its own
        // notices; only the operator's close waits.
        if (s.bombas == 0 && !e->spontaneous())
            return false;
        e->ignore();
        retiene(o);
        return true;
    }
};

void libera();

void pideLiberacion(int demoraMs)
{
    Estado &s = estado();
    if (s.cierres.empty() || s.liberacionPedida || !QCoreApplication::instance())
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
    if (!s.filtro)
        s.filtro = new Filtro;
    QCoreApplication::instance()->installEventFilter(s.filtro);
    s.instalado = true;
}

void termina()
{
    Estado &s = estado();
    if (enCurso() || !s.instalado)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(s.filtro);
    s.instalado = false;
    pideLiberacion(0);
}

} // namespace

void MarcaCancelable(QObject *o)
{
    if (o)
        o->setProperty(kMarca, true);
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
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool Bombeando()
{
    return estado().bombas > 0;
}

int CierresRetenidos()
{
    int n = 0;
    for (const QPointer<QObject> &p : estado().cierres)
        n += p ? 1 : 0;
    return n;
}

} // namespace ui
