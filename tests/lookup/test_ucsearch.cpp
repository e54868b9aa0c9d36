// The search box over a host's report list: typing selects the first row
// holding the text in its second to fifth columns and marks the matches in
// the last column, the arrow keys step down and up through them, Enter
// hands the list its own Enter; lists it cannot search are left alone.
#include "lookup/forms/UCSearch.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Caja : ::testing::Test {
    QWidget host;
    ctl::ListView *lista = nullptr;
    UCSearch *caja = nullptr;

    // Rows 1..8 (code, four searched columns, the mark column); rows 3 and
    // 7 hold AB in their second column, row 5 only in its first.
    void SetUp() override
    {
        host.resize(600, 400);
        caja = new UCSearch(&host);
        lista = new ctl::ListView(&host);
        lista->setGeometry(0, 40, 600, 360);
        for (const char *h : {"Codigo", "Descripcion", "Rubro", "Marca", "Unidad", "Orden"})
            lista->AddColumnHeader(QString::fromLatin1(h));
        for (int i = 1; i <= 8; ++i) {
            ctl::ListItem f = lista->AddListItem(i == 5 ? QStringLiteral("AB5") : QStringLiteral("C%1").arg(i));
            f.setSubItems(1, i == 3 || i == 7 ? QStringLiteral("Tabla %1").arg(i) : QStringLiteral("Fila %1").arg(i));
            f.setSubItems(2, i == 4 ? QString() : QStringLiteral("rubro"));
            f.setSubItems(5, QStringLiteral("viejo"));
        }
        // A row with nothing in columns two to five.
        ctl::ListItem vacia = lista->AddListItem(QStringLiteral("C9"));
        (void)vacia;
        caja->Lvw = lista;
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    QLineEdit *texto() { return caja->TxtFields[0]; }
    QStringList marcas()
    {
        QStringList m;
        for (int i = 1; i <= lista->ListItemCount(); ++i)
            m << lista->ListItems(i).SubItems(5);
        return m;
    }
    int seleccionada() { return lista->SelectedItem().IsNothing() ? 0 : lista->SelectedItem().Index(); }
    void tecla(Qt::Key k) { QTest::keyClick(texto(), k); }
};

} // namespace

TEST_F(Caja, EscribirMarcaLasCoincidenciasYLasFlechasLasRecorren)
{
    const UCSearch nueva;
    EXPECT_EQ(nueva.TxtFields[0]->text(), UCSearch::kAviso);
    EXPECT_EQ(nueva.TxtFields[0]->styleSheet(), QStringLiteral("color: gray;"));
    // The prompt goes when the box gets the focus.
    lista->setFocus();
    texto()->setText(UCSearch::kAviso);
    texto()->setFocus();
    EXPECT_EQ(texto()->text(), QString());
    QTest::keyClicks(texto(), QStringLiteral("ab"));
    EXPECT_EQ(caja->TextoBuscar, QStringLiteral("ab"));
    EXPECT_EQ(seleccionada(), 3);
    EXPECT_EQ(marcas(), (QStringList{"", "", "1", "", "", "", "7", "", ""}));
    EXPECT_EQ(texto()->styleSheet(), QStringLiteral("color: black;"));
    tecla(Qt::Key_Down);
    EXPECT_EQ(seleccionada(), 7);
    tecla(Qt::Key_Down); // no later match
    EXPECT_EQ(seleccionada(), 7);
    tecla(Qt::Key_Up);
    EXPECT_EQ(seleccionada(), 3);
    tecla(Qt::Key_Up); // no earlier match
    EXPECT_EQ(seleccionada(), 3);
    EXPECT_EQ(texto()->cursorPosition(), 2);
}

TEST_F(Caja, CajaVaciaMarcaTodaFilaConTextoYElDibujoRepiteLaBusqueda)
{
    texto()->setFocus();
    EXPECT_EQ(marcas(), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", ""}));
    EXPECT_EQ(seleccionada(), 1);
    EXPECT_EQ(texto()->styleSheet(), QStringLiteral("color: gray;"));
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Down);
    EXPECT_EQ(seleccionada(), 3);
    tecla(Qt::Key_Up);
    EXPECT_EQ(seleccionada(), 2);
    // The picture searches the current text, the prompt included.
    lista->setFocus();
    texto()->blockSignals(true);
    texto()->setText(UCSearch::kAviso);
    texto()->blockSignals(false);
    QTest::mouseClick(caja->Image1, Qt::LeftButton);
    EXPECT_EQ(caja->TextoBuscar, UCSearch::kAviso);
    EXPECT_EQ(marcas(), QStringList(9, QString()));
}

TEST_F(Caja, EnterLeDaLaListaYSuEnter)
{
    short recibida = 0;
    QObject::connect(lista, &ctl::ListView::KeyDown, lista, [&](short &k, short &) { recibida = k; });
    texto()->setFocus();
    QTest::keyClicks(texto(), QStringLiteral("tabla 7"));
    tecla(Qt::Key_Return);
    EXPECT_TRUE(lista->hasFocus());
    EXPECT_EQ(recibida, 13);
    EXPECT_EQ(seleccionada(), 7);
}

TEST_F(Caja, ListasQueNoPuedeBuscarQuedanComoEstan)
{
    // No selected row: the arrows do nothing.
    texto()->setFocus();
    lista->setSelectedItem(ctl::ListItem());
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Up);
    EXPECT_EQ(seleccionada(), 0);
    // Fewer than five columns: nothing is marked or selected.
    ctl::ListView corta(&host);
    corta.AddColumnHeader(QStringLiteral("Codigo"));
    corta.AddColumnHeader(QStringLiteral("Descripcion"));
    corta.AddListItem(QStringLiteral("1")).setSubItems(1, QStringLiteral("ab"));
    caja->Lvw = &corta;
    QTest::keyClicks(texto(), QStringLiteral("ab"));
    tecla(Qt::Key_Down);
    EXPECT_TRUE(corta.SelectedItem().IsNothing());
    EXPECT_EQ(corta.ListItems(1).SubItems(1), QStringLiteral("ab"));
    // No list at all.
    caja->Lvw = nullptr;
    QTest::keyClicks(texto(), QStringLiteral("c"));
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Return);
    EXPECT_EQ(caja->TextoBuscar, QStringLiteral("abc"));
}
