#pragma once
// The picture box the script runner paints its progress on: the caption
// centred in dark blue on white, and over it, from the left, a dark-blue
// bar drawn in not-xor mode, so the caption shows white where the bar
// covers it.
#include "replication/ControlBase.h"

#include <QImage>
#include <QWidget>

class CajaBarra : public QWidget, public CajaEstado {
    Q_OBJECT
public:
    explicit CajaBarra(QWidget *parent = nullptr);

    void PintaBarra(const DibujoBarra &dibujo) override;
    const DibujoBarra &Dibujo() const { return dibujo_; }
    // What the box shows now, at its size.
    QImage Imagen() const;

    static QColor ColorFrente() { return QColor(0, 0, 128); }
    static QColor ColorFondo() { return QColor(255, 255, 255); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DibujoBarra dibujo_;
};

// A small window with the progress box "picStatus", for a script run that
// shows its progress.
class frmProgresoScript : public QWidget, public FormularioEstado {
    Q_OBJECT
public:
    explicit frmProgresoScript(QWidget *parent = nullptr);

    CajaBarra *picStatus = nullptr;

    CajaEstado *CajaPorNombre(const QString &nombre) override;
};
