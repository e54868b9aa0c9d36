#include "startup/forms/CargaViva.h"

#include "platform/ui/Ocupado.h"

#include <QCoreApplication>
#include <QWidget>

void MarcaCancelaCarga(QWidget *w)
{
    ui::MarcaCancelable(w);
}

class SoloCancelaCarga::Filtro : public ui::SoloCancelable {};

SoloCancelaCarga::SoloCancelaCarga() : filtro_(std::make_unique<Filtro>()) {}

SoloCancelaCarga::~SoloCancelaCarga() = default;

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
