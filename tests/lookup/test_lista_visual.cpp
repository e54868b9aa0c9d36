// The list dialog as the operator sees it, on a few dozen articles with
// stock colours and on a short ticked list. With QV_SCREENSHOT_DIR set each
// picture is also saved there as a PNG.
#include "BaseConsultas.h"

#include "lookup/ListaConsulta.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "tests/support/FormChecks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QLineEdit>
#include <QStyle>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

using formchecks::Foto;
using formchecks::Recortes;





// The list, its scroll bar and the buttons stacked without covering each
// other, and the buttons at the bottom of the window.
QString Apilado(const Lib_FrmCons3 &f)
{
    // Each broken rule adds its own phrase, so one call can report several faults; an empty result
    // means the layout holds, which is why the tests compare it with "".
    QStringList out;
    // The list is mapped into the dialog's coordinates, while geometry() is relative to the parent
    // widget: the three rectangles compare only as long as HScroll1 and Frame1 sit directly on the
    // dialog.
    const QRect lista(f.ListView1->mapTo(&f, QPoint(0, 0)), f.ListView1->size());
    const QRect barra = f.HScroll1->geometry(), botones = f.Frame1->geometry();
    // QRect::bottom() is the last row inside the rectangle, so a list ending at 299 over a bar
    // starting at 300 passes, and an equal value already means one shared row.
    if (lista.bottom() >= barra.top())
        out << QStringLiteral("the scroll bar covers the list");
    if (barra.bottom() >= botones.top())
        out << QStringLiteral("the buttons cover the scroll bar");
    // Up to 15 pixels of margin are accepted: in a window 400 high, a bottom of 385 passes and 384
    // fails.
    if (!f.rect().contains(botones) || f.height() - botones.bottom() > 15)
        out << QStringLiteral("the buttons are not at the bottom: %1 of %2").arg(botones.bottom()).arg(f.height());
    if (lista.right() >= f.width() || barra.right() >= f.width())
        out << QStringLiteral("the list is wider than the window");
    return out.join(QStringLiteral("; "));
}

// The cast is to a reference, so a dialog of another class throws std::bad_cast instead of giving
// a null to check.
Lib_FrmCons3 &Dialogo(ui::ModalDialog &d)
{
    return dynamic_cast<Lib_FrmCons3 &>(d);
}

// Builds its rows as SQL text: the stock settings first, then one article and one stock row for
// each name, with codes running from 2001 to 2027.
class ListaVisual : public BaseDialogoLista {
protected:
    QString MasFixture() const override
    {
        static const char *const nombres[] = {
            "Aceite de girasol 1.5 l", "Aceitunas verdes", "Arroz largo fino", "Atun al natural", "Azucar 1 kg",
            "Cafe molido", "Cerveza rubia lata", "Chocolate con leche", "Dulce de leche", "Fideos tirabuzon",
            "Galletitas de agua", "Gaseosa cola 2.25 l", "Harina 000", "Jabon en polvo", "Jugo de naranja",
            "Lavandina", "Manteca", "Mayonesa", "Mermelada de durazno", "Papel higienico x4", "Pure de tomate",
            "Queso rallado", "Sal fina", "Salchichas x6", "Te en saquitos", "Vino tinto malbec", "Yerba mate 1 kg"};
        // The colours are decimal numbers with red in the low byte and blue in the high one: 255
        // is pure red, 8388608 (hex 800000) is navy.
        QString s = Ajuste(QStringLiteral("MostrarStockenConsultas"), QStringLiteral("SI")) +
                    Ajuste(QStringLiteral("Stk_Nivel1"), QStringLiteral("32768")) +      // green
                    Ajuste(QStringLiteral("Stk_Nivel2"), QStringLiteral("8388608")) +    // navy
                    Ajuste(QStringLiteral("Stk_Nivel3"), QStringLiteral("255")) +        // red
                    Ajuste(QStringLiteral("Stk_Nivel4"), QStringLiteral("8421504"));     // grey
        int n = 0;
        for (const char *nombre : nombres) {
            ++n;
            const QString codigo = QString::number(2000 + n);
            // The first article costs 137.25 and falls in rubro 2; the rubros cycle through 1 to
            // 3, padded to four characters. arg() writes a double with six significant digits,
            // just enough for the last price, 1105.75.
            s += Articulo(codigo, QString::fromLatin1(nombre), QStringLiteral("PRECIO1, IdRubro"),
                          QStringLiteral("%1, '   %2'").arg(100.0 + n * 37.25).arg(1 + n % 3));
            // Stock runs from -5 upwards and every fourth article has a reorder point of 0, so the
            // rows mix cases: article 1 has 2 against 10, article 4 has 23 against 0, article 6
            // has -3 against 10.
            s += QStringLiteral("INSERT INTO MV_STOCK (IdArticulo, IdDeposito, Stock, PuntoPedido) VALUES ('%1', '   1', %2, %3);\n")
                     .arg(R(codigo)).arg((n * 7) % 40 - 5).arg(n % 4 == 0 ? 0 : 10);
        }
        return s;
    }
};

TEST_F(ListaVisual, ArticulosConStock)
{
    ui::Script script;
    // The handler is registered before the search because it runs while ConsultaSearch has the
    // dialog open; the checks belong inside it.
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        // The dialog opens ready for typing a search, not on a button.
        f.activateWindow();
        // Activation and focus arrive as events, and hasFocus() needs an active window, so they
        // are pumped before the check.
        QApplication::processEvents();
        EXPECT_TRUE(f.CmbSearch[0]->hasFocus()) << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        EXPECT_NE(f.CmbSearch[0]->styleSheet(), QString()); // the active box is marked
        Foto(f, QStringLiteral("Lib_FrmCons3_articulos"));
        EXPECT_EQ(Recortes(f, {QStringLiteral("picFields")}).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(Apilado(f).toStdString(), "");
        // The steps add up: the second starts from the enlarged window, ending 100 narrower and 30
        // taller than at first if no size limit intervenes.
        for (const QSize &mas : {QSize(200, 150), QSize(-300, -120)}) {
            f.resize(f.size() + mas);
            Foto(f, QStringLiteral("Lib_FrmCons3_articulos_%1x%2").arg(f.width()).arg(f.height()));
            EXPECT_EQ(Apilado(f).toStdString(), "") << f.width() << "x" << f.height();
        }
        f.CmdCancelar->click();
    });
    gClsCons3->CampoDevuelto = QStringLiteral("IdArticulo");
    gClsCons3->ConsultaSearch(
        QStringLiteral("SELECT Descripcion, IdArticulo, PRECIO1, Stock, PuntoPedido FROM VT_MA_ARTICULOS ORDER BY Descripcion"));
}

TEST_F(ListaVisual, RubrosConMarcas)
{
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = Dialogo(d);
        f.show();
        Foto(f, QStringLiteral("Lib_FrmCons3_rubros"));
        EXPECT_EQ(Recortes(f, {QStringLiteral("picFields")}).join(QStringLiteral("; ")).toStdString(), "");
        EXPECT_EQ(Apilado(f).toStdString(), "");
        f.CmdCancelar->click();
    });
    gClsCons3->Checks = true;
    gClsCons3->ConsultaSearch(QStringLiteral("select Descripcion, IdRubro from V_TA_RUBROS order by IdRubro"), nullptr,
                              QString(), nullptr, nullptr, QString(), false, QStringLiteral("1"));
}

// Short codes and short field names as the operator sees them, over a form
// at the two usual sizes: nothing shows as "...", and the dialog opens over
// the form that asked for it, inside the screen.
class CodigosCortos : public ListaVisual {
protected:
    // Replaces the article rows of the parent class rather than adding to them. Codes are padded
    // to four characters, as in '  10'.
    QString MasFixture() const override
    {
        return QStringLiteral(
            "INSERT INTO TA_Rubros (IdRubro, Descripcion) VALUES ('  10', 'Bar y cafeteria'), ('  11', 'Habitaciones'), "
            "('  12', 'Servicios de hotel');\n"
            "INSERT INTO TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  DC', 'Docena'), ('  GR', 'Gramo'), ('  KG', 'Kilogramo');\n");
    }
};

TEST_F(CodigosCortos, CadaColumnaMuestraSusCodigosYSuTituloEnteros)
{
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QSize tam : {QSize(1024, 768), QSize(1600, 1000)}) {
        // The test cuts these texts at single spaces: piece 2 is the field to return and piece 4
        // the view that names the picture, so their spacing and word order matter.
        for (const char *sql : {"select Descripcion, IdRubro from V_TA_RUBROS order by IdRubro",
                                "select Descripcion, IdUnidad from V_TA_UNIDAD order by IdUnidad"}) {
            QWidget formulario;
            formulario.setWindowTitle(QStringLiteral("Formulario"));
            // A small screen trims the form: on 800 by 600 the first size becomes 760 by 570.
            formulario.setGeometry(QRect(QPoint(40, 30), tam).intersected(pantalla));
            formulario.show();
            QApplication::setActiveWindow(&formulario);
            QApplication::processEvents();
            ui::Script script;
            script.expectModal(QStringLiteral("Lib_FrmCons3"), [&](ui::ModalDialog &d) {
                Lib_FrmCons3 &f = Dialogo(d);
                f.show();
                QApplication::processEvents();
                Foto(f, QStringLiteral("Lib_FrmCons3_%1_%2").arg(QString::fromLatin1(sql).section(QLatin1Char(' '), 4, 4)).arg(tam.width()));
                ctl::ListView &l = *f.ListView1;
                const QFontMetrics fila(l.font()), cabecera(l.header()->font());
                for (int c = 1; c <= l.ColumnHeaderCount(); ++c) {
                    // The division by 15 brings the column width to the pixels the font metrics
                    // use: 1500 becomes 100.
                    const int ancho = l.ColumnHeaderWidth(c) / 15;
                    EXPECT_GT(ancho, cabecera.horizontalAdvance(l.ColumnHeaderText(c))) << sql << " " << c;
                    // Columns count from 1 in ColumnHeaderWidth but from 0 in the item's text(),
                    // hence c - 1. Padding is trimmed, so only the visible code has to fit.
                    for (int r = 0; r < l.topLevelItemCount(); ++r)
                        EXPECT_GT(ancho, fila.horizontalAdvance(l.topLevelItem(r)->text(c - 1).trimmed()))
                            << sql << " " << l.topLevelItem(r)->text(c - 1).toStdString();
                }
                EXPECT_TRUE(pantalla.contains(f.frameGeometry().topLeft())) << sql;
                EXPECT_TRUE(formulario.frameGeometry().intersects(f.frameGeometry())) << sql;
                // Centring is checked only when the form, frame included, fits on the screen. The
                // limit adds both axes: 2 and 2 pixels off passes, 3 and 2 does not.
                if (pantalla.contains(formulario.frameGeometry())) {
                    EXPECT_LE((f.frameGeometry().center() - formulario.frameGeometry().center()).manhattanLength(), 4) << sql;
                }
                f.CmdCancelar->click();
            });
            gClsCons3->CampoDevuelto = QString::fromLatin1(sql).section(QLatin1Char(' '), 2, 2);
            gClsCons3->ConsultaSearch(QString::fromLatin1(sql));
            // Each pass has its own script, so it is verified here before the next size or query
            // begins.
            script.verify();
        }
    }
}

} // namespace
