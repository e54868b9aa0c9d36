#pragma once
// FrmImgNew, the picture viewer: one picture file shown fitted to the
// window, repainted at every size change (never enlarged beyond its own
// size). The caller sets pImagen (relative to the program folder or
// absolute), shows it modally and unloads it: FrmImgNew::Mostrar does all
// three.
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;

class FrmImgNew : public QDialog, public ui::ModalDialog {
    Q_OBJECT
public:
    // The single default instance, created on first use (not loaded).
    static FrmImgNew &Instancia();
    static bool Existe();
    // Unloads and releases the instance.
    static void Descargar();
    // pImagen := ruta, load, modal showing, unload.
    static void Mostrar(const QString &ruta);

    QString pImagen;

    QLabel *Picture1 = nullptr; // the box the picture is painted into
    QImage Image1;              // the loaded picture (hidden image control)

    // Runs Form_Load once.
    void Load();
    bool Cargado() const { return cargado_; }
    void Form_Load();
    void Form_Resize();

    // ui::ModalDialog
    QString modalName() const override { return QStringLiteral("FrmImgNew"); }
    void showModal() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    FrmImgNew();
    bool cargado_ = false;
};
