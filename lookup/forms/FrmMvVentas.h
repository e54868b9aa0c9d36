#pragma once
// The stub sales form: two flex grids, a serial port and a printing
// toolbar, with procedures that do nothing. Nothing opens it.
#include <QObject>
#include <QVariant>
#include <QWidget>

class QToolBar;
namespace ctl { class FlexGrid; }

// The serial communications control: nothing on this machine raises its event.
class MSComm : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void OnComm();
};

class FrmMvVentas : public QWidget {
    Q_OBJECT
public:
    FrmMvVentas();

    void AgregoRegargo(const QVariant &cualquierimporte);
    void AnulacionCompleta(const QVariant &TC, const QVariant &Sucursal, const QVariant &Numero, const QVariant &letra);
    void ObtieneBorrador();
    void MSComm1_OnComm();

    ctl::FlexGrid *MSFlexGrid3 = nullptr;
    ctl::FlexGrid *MSFlexGrid1 = nullptr;
    MSComm *MSComm1 = nullptr;
    QToolBar *TbarImp = nullptr;
};
