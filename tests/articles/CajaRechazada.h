#pragma once
// A box whose value was refused, left again by any road (a click on another
// box, Tab, Enter, the save key), is checked again: the message shows, the
// box takes the focus back and is the only one painted as focused. Shared
// by the standard and the hotel edit forms, which share these events.
#include "articles/ValidacionArticulo.h"
#include "articles/forms/FrmEditArt.h"
#include "platform/ui/Script.h"
#include "platform/util/UtilControles.h"
#include "platform/vb/Constants.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace cajarechazada {

// The boxes painted in the focus colour (the others are white or unpainted).
inline QStringList Pintadas(FrmEditArt &f)
{
    QStringList campos;
    for (QLineEdit *t : f.txtFieldsArray())
        if (t && t->styleSheet().startsWith(QLatin1String("background-color")))
            campos << util::DataField(t).trimmed();
    return campos;
}

inline void SeCompruebaOtraVez(FrmEditArt &f)
{
    const auto &cajas = f.txtFieldsArray();
    QLineEdit *iva = util::UtilControles::Control(cajas, util::UtilControles::IndiceCampo(QStringLiteral("TasaIVA"), cajas));
    QLineEdit *desc =
        util::UtilControles::Control(cajas, util::UtilControles::IndiceCampo(QStringLiteral("descripcion"), cajas));
    ASSERT_TRUE(iva && desc);
    const struct {
        const char *nombre;
        std::function<void()> dejar;
    } caminos[] = {
        {"Tab", [&] { QTest::keyClick(iva, Qt::Key_Tab); }},
        {"Enter", [&] { QTest::keyClick(iva, Qt::Key_Return); }},
        {"click on the description", [&] { QTest::mouseClick(desc, Qt::LeftButton, {}, QPoint(8, desc->height() / 2)); }},
        {"F2", [&] { QTest::keyClick(iva, Qt::Key_F2); }},
    };
    const auto rechaza = [&](const char *texto, const QString &mensaje, const auto &camino, const char *vez) {
        iva->selectAll();
        QTest::keyClicks(iva, QString::fromLatin1(texto));
        ui::Script script;
        script.expectMsgBox(vb::vbOK, mensaje);
        camino.dejar();
        QApplication::processEvents();
        EXPECT_EQ(script.pending(), 0) << vez << " left with " << camino.nombre << ": no message";
        EXPECT_TRUE(iva->hasFocus()) << vez << " left with " << camino.nombre;
        EXPECT_EQ(Pintadas(f), QStringList{QStringLiteral("TasaIVA")}) << vez << " left with " << camino.nombre;
    };
    for (const auto &primero : caminos) {
        if (std::string(primero.nombre) == "F2")
            continue; // the first refusal is the box's own leaving or confirming
        for (const auto &segundo : caminos) {
            iva->setFocus();
            QApplication::processEvents();
            ASSERT_TRUE(iva->hasFocus());
            rechaza("22", mensajes::TasaNoHabilitada, primero, "first");
            rechaza("150", mensajes::TasaFueraDeRango, segundo, "then");
        }
    }
    // A value that passes lets the box go: Tab moves on, nothing shown.
    iva->selectAll();
    QTest::keyClicks(iva, QStringLiteral("21"));
    ui::Script script;
    QTest::keyClick(iva, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(script.shown().empty());
    EXPECT_FALSE(iva->hasFocus());
    EXPECT_FALSE(Pintadas(f).contains(QStringLiteral("TasaIVA")));
}

} // namespace cajarechazada
