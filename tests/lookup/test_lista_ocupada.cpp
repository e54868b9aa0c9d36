// The list dialog while it loads: an F5 or a close that comes in between
// the load's reads starts nothing inside it; the list shows what the one
// load read, and the close is carried out after it.
#include "BaseConsultas.h"

#include "lookup/ListaConsulta.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "platform/ui/Script.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {

class ListaOcupada : public BaseDialogoLista {};

TEST_F(ListaOcupada, AnF5AndACloseQueuedDuringTheLoadStartNothingInsideIt)
{
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        auto &f = dynamic_cast<Lib_FrmCons3 &>(d);
        f.show();
        QComboBox *caja = f.CmbSearch[0];
        caja->setFocus();
        caja->setEditText(QStringLiteral("a"));
        // Delivered by the first event pump of the load.
        QCoreApplication::postEvent(caja, new QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier));
        QCoreApplication::postEvent(&f, new QCloseEvent);
        f.CmdNueva->click();
        EXPECT_EQ(f.ListView1->ListItemCount(), 3) << "a narrowed load ran inside the first";
        EXPECT_EQ(f.Sql.count(QStringLiteral(" like "), Qt::CaseInsensitive), 0) << f.Sql.toStdString();
        EXPECT_TRUE(f.isVisible()) << "closed while it loaded";
        // After the load, what it held back: the close is carried out.
        QCoreApplication::processEvents();
        EXPECT_FALSE(f.isVisible());
    });
    gClsCons3->CampoDevuelto = QStringLiteral("IdRubro");
    gClsCons3->ConsultaSearch(QStringLiteral("SELECT Descripcion, IdRubro FROM V_TA_RUBROS ORDER BY Descripcion"));
}

} // namespace
