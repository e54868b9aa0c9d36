#include "startup/forms/CargaViva.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

const char *const kMarca = "qvCancelaCarga";

bool marcado(QObject *o)
{
    for (QWidget *w = qobject_cast<QWidget *>(o); w; w = w->parentWidget())
        if (w->property(kMarca).toBool())
            return true;
    return false;
}

} // namespace

void MarcaCancelaCarga(QWidget *w)
{
    if (w)
        w->setProperty(kMarca, true);
}

class SoloCancelaCarga::Filtro : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::Drop:
            // Events still addressed to a window go on to its widgets,
            // where they are judged.
            if (!o->isWidgetType())
                return false;
            return !marcado(o);
        case QEvent::Close:
            if (o->isWidgetType() && !marcado(o)) {
                e->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

SoloCancelaCarga::SoloCancelaCarga() : filtro_(std::make_unique<Filtro>())
{
    if (qApp)
        qApp->installEventFilter(filtro_.get());
}

SoloCancelaCarga::~SoloCancelaCarga()
{
    if (qApp)
        qApp->removeEventFilter(filtro_.get());
}

CargaViva::CargaViva(std::function<bool()> cancelado)
{
    pump_ = std::make_unique<ado::StatementPump>([cancelado = std::move(cancelado)] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 15);
        return cancelado && cancelado();
    });
}

CargaViva::~CargaViva()
{
    pump_.reset();
}
