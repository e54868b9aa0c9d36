#pragma once
// The article edit form (or a form built on it) on the article test
// database: opened on an article as the main window opens it, its boxes
// found by field, and closed after each test.
#include "tests/articles/test_frmeditart_base.h"

#include "articles/forms/FrmEditArt.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/util/UtilControles.h"

#include <QCoreApplication>
#include <QLineEdit>

class BaseFormulario : public BaseArticulos {
protected:
    // What the main window does to open an article: the default list and
    // class, then the code typed and checked in its box.
    template <class Formulario>
    static Formulario &AbreArticulo(Formulario &f, const QString &codigo, const QString &lista, const QString &clase)
    {
        f.ClasePRdef = clase;
        f.ListaDef = lista;
        f.pIdArticulo = codigo;
        QLineEdit *caja = CajaDe(f, QStringLiteral("IDArticulo"));
        caja->setText(codigo);
        f.CampoValida(caja);
        return f;
    }

    static QLineEdit *CajaDe(FrmEditArt &f, const QString &campo)
    {
        const auto &cajas = f.txtFieldsArray();
        return util::UtilControles::Control(cajas, util::UtilControles::IndiceCampo(campo, cajas));
    }
    static QString Caja(FrmEditArt &f, const char *campo) { return CajaDe(f, QString::fromLatin1(campo))->text(); }

    // The form gone (its deferred deletion done) and the lookups' state freed.
    static void CierraFormulario()
    {
        if (FrmEditArt::Existe())
            FrmEditArt::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gClsCons3.Libera();
    }
};
