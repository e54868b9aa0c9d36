/*
 * Lays out a fixed window in the constructor, with two grids, a vertical text toolbar and a serial
 * object whose OnComm signal is wired to an empty handler. The other procedures accept their
 * arguments and have no effect.
 */
#include "lookup/forms/FrmMvVentas.h"

#include "platform/controls/FlexGrid.h"
#include "platform/controls/Twips.h"

#include <QApplication>
#include <QStyle>
#include <QToolBar>

FrmMvVentas::FrmMvVentas()
{
    setObjectName(QStringLiteral("FrmMvVentas"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    resize(ctl::Px(5955), ctl::Px(3030));

    // Every control takes the form as parent, so Qt deletes them with it and the pointers must not
    // be deleted separately.
    MSFlexGrid3 = new ctl::FlexGrid(this);
    MSFlexGrid3->setObjectName(QStringLiteral("MSFlexGrid3"));
    MSFlexGrid3->setGeometry(ctl::Twips(120, 1560, 3135, 1215));
    MSFlexGrid1 = new ctl::FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    // The right edge is 2760 + 2895 = 5655 twips, inside the window's 5955.
    MSFlexGrid1->setGeometry(ctl::Twips(2760, 120, 2895, 1215));
    MSComm1 = new MSComm(this);
    MSComm1->setObjectName(QStringLiteral("MSComm1"));
    connect(MSComm1, &MSComm::OnComm, this, [this] { MSComm1_OnComm(); });

    TbarImp = new QToolBar(this);
    TbarImp->setObjectName(QStringLiteral("TbarImp"));
    TbarImp->setOrientation(Qt::Vertical);
    TbarImp->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TbarImp->setGeometry(ctl::Twips(0, 0, 765, 990));
    // The captions hold an accented letter, so they are decoded as UTF-8.
    for (const char *t : {"Imprimir Comprobante", "Fijar Fecha de Facturación", "Fijar Cliente", "Cambiar usuario", "Mensaje"})
        TbarImp->addAction(QString::fromUtf8(t));
}

void FrmMvVentas::AgregoRegargo(const QVariant &) {}

void FrmMvVentas::AnulacionCompleta(const QVariant &, const QVariant &, const QVariant &, const QVariant &) {}

void FrmMvVentas::ObtieneBorrador() {}

void FrmMvVentas::MSComm1_OnComm() {}
