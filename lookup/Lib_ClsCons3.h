#pragma once
// The lookup service. A form sets CampoDevuelto (and may add names to
// CmpsDevueltos), calls ConsultaSearch with a table name or a SELECT, and
// reads ValorDevuelto (empty text: nothing chosen) and Valores afterwards.
// The service builds one bounded query (lookup/ArmaConsulta.h), shows it in
// the list dialog or the tree dialog and copies the choice back.
//
// The dialogs are forms: the forms library installs their factories
// (lookup::InstalaDialogosConsulta in lookup/forms/Lib_FrmCons3.h); tests may
// install their own.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace lookup {

// What the service hands the list dialog, by the dialog's variable names.
struct ParametrosLista {
    QVariant StkNivel1, StkNivel2, StkNivel3, StkNivel4;
    QString MuestraStock;
    QString Sql;
    QString CampoDevuelto;
    std::optional<QStringList> CmpsDevueltos; // absent: no further columns
    bool CheckBoxes = false;
    QString gConnString;
    QString FiltroInicial;
    QString CampoBusqueda;
    bool OrdenarPorLwv = true;
    bool UsaCantidades = false;
    QString ValoresDefault;
    bool CfgUsaConsultaLIKE = false;
};

// What the service reads back once the dialog has hidden itself.
struct ResultadoLista {
    QVariant ValorDevuelto = QString();
    std::optional<QVariantList> Valores;
    std::optional<QVariantList> Cantidades;
};

class DialogoLista {
public:
    virtual ~DialogoLista() = default;
    // Loads the dialog with the parameters, shows it modally and returns
    // its results; the service discards the dialog afterwards.
    virtual ResultadoLista Mostrar(const ParametrosLista &p) = 0;
};

struct ParametrosArbol {
    QString Sql;
    QString CampoDevuelto;
    bool CheckBoxes = false;
};

struct ResultadoArbol {
    QVariant ValorDevuelto = QString();
    std::optional<QVariantList> Valores;
};

class DialogoArbol {
public:
    virtual ~DialogoArbol() = default;
    virtual ResultadoArbol Mostrar(const ParametrosArbol &p) = 0;
};

using FabricaDialogoLista = std::function<std::unique_ptr<DialogoLista>()>;
using FabricaDialogoArbol = std::function<std::unique_ptr<DialogoArbol>()>;
// Each returns the factory it replaces.
FabricaDialogoLista EstableceDialogoLista(FabricaDialogoLista f);
FabricaDialogoArbol EstableceDialogoArbol(FabricaDialogoArbol f);

// The start-up flag MostrarStockenConsultas.
bool MostrarStockEnConsultas();

} // namespace lookup

class Lib_ClsCons3 {
public:
    // Reads the lookup settings (errors ignored: an unreadable setting is empty).
    Lib_ClsCons3();

    // ---- public variables, in the order of the class interface
    QVariant StkNivel1;
    QVariant StkNivel2;
    QVariant StkNivel3;
    QVariant StkNivel4;
    QString MuestraStock;
    QStringList CmpsDevueltos;
    std::optional<QVariantList> Valores = QVariantList();
    std::optional<QVariantList> Cantidades;
    bool Checks = false;
    QVariant ValorDevuelto = QString();
    QString gConnString;
    QString gRutaMascaraConsultas;
    bool gUsarMascarasConsultas = false;
    bool UsaCantidades = false;
    QString CampoDevuelto;

    // Sql: a table or view name, or a statement holding SELECT.
    // CmpsDevueltos: the further columns (normally &this->CmpsDevueltos);
    // emptied before the call returns. CampoBusqueda and Where receive the
    // values the service chose (see lookup::ArmaConsulta). Where and
    // SentenciaOpcional are SQL text of the program, never typed text.
    void ConsultaSearch(const QString &Sql, QStringList *CmpsDevueltos = nullptr, const QString &Clave = QString(),
                        QString *CampoBusqueda = nullptr, QString *Where = nullptr,
                        const QString &SentenciaOpcional = QString(), bool TreeView = false,
                        const QString &ValoresDefault = QString());
    void GrabaConsultaDefault() {}

    // The statement ConsultaSearch would list for these arguments (the
    // definition file, the settings and the table's own columns applied).
    // Empty when the table's record is refused.
    QString SentenciaDeConsulta(const QString &Sql, QString *CampoBusqueda = nullptr, QString *Where = nullptr,
                                const QString &SentenciaOpcional = QString()) const;

private:
    bool usaConsultaLike_ = false;
    // What a refused or cancelled lookup leaves: nothing a caller could read
    // as a choice.
    void LimpiaResultados(QStringList *CmpsDevueltos);
};

// The program's single lookup service, created on first use.
class InstanciaConsultas {
public:
    Lib_ClsCons3 *operator->() { return &get(); }
    Lib_ClsCons3 &operator*() { return get(); }
    Lib_ClsCons3 &get();
    bool Existe() const { return bool(p_); }
    // Released (tests); the next use creates a new one.
    void Libera() { p_.reset(); }

private:
    std::unique_ptr<Lib_ClsCons3> p_;
};

extern InstanciaConsultas gClsCons3;
