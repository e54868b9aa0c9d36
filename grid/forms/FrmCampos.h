#pragma once
// The column chooser: a check list of the grid's columns with up and down
// arrows. The grid sets gCampos, gCamposSel and gOrdinalSel, shows it
// modally and reads gCamposSel, gOrdinalSel and cancelar afterwards.
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QToolButton;
class QFrame;

namespace ctl {
class ListView;
}

class FrmCampos : public QDialog, public ui::ModalDialog {
    Q_OBJECT
public:
    explicit FrmCampos(QWidget *parent = nullptr);

    // In: every column but the key, in query order.
    QStringList gCampos;
    // In: the chosen set as bracketed names, key last ("" for none);
    // out: the checked items in list order as "[name]" joined by ", ",
    // then ", [key]"; "" when nothing is checked.
    QString gCamposSel;
    // In: one entry per chosen column, each followed by "|"; out: the
    // positions (from 1) of the checked items joined by "|" with a final
    // "|"; "" when nothing is checked.
    QString gOrdinalSel;
    // The key column, never listed.
    QString ColumnaClave;
    bool cancelar = false;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    ctl::ListView *LstLista = nullptr;
    QToolButton *ImgSube = nullptr;
    QToolButton *ImgBaja = nullptr;
    QPushButton *CmdAll = nullptr;
    QPushButton *CmdAplica = nullptr;
    QToolButton *ImgCancelar = nullptr;
    QFrame *Shape1 = nullptr;

    void Form_Load();
    void CmdAplica_Click();
    void CmdAll_Click();
    void ImgSube_Click();
    void ImgBaja_Click();
    void ImgCancelar_Click();

    QString modalName() const override { return QStringLiteral("FrmCampos"); }
    void showModal() override;
    // Escape (or the window closed) leaves as the close picture does.
    void reject() override;

private:
    void Mueve(int desde, int hasta);
};
