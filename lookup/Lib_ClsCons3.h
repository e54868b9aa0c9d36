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

// The list dialog without a query: one column of texts the service gives
// (option menus, check lists, the lines of a text file).
struct ParametrosOpciones {
    QString Titulo;       // caption, header of the column and CampoDevuelto
    QStringList Textos;   // the items, in order
    QList<bool> Marcados; // ticked beforehand (check lists; missing ones are not)
    bool CheckBoxes = false;
    int Ancho = 0; // wanted outer width in twips; the dialog keeps within the screen
};

class DialogoOpciones {
public:
    virtual ~DialogoOpciones() = default;
    // ValorDevuelto: the chosen item's text; Valores: the ticked items' texts.
    virtual ResultadoLista MostrarOpciones(const ParametrosOpciones &p) = 0;
};

using FabricaDialogoLista = std::function<std::unique_ptr<DialogoLista>()>;
using FabricaDialogoArbol = std::function<std::unique_ptr<DialogoArbol>()>;
using FabricaDialogoOpciones = std::function<std::unique_ptr<DialogoOpciones>()>;
// Each returns the factory it replaces.
FabricaDialogoLista EstableceDialogoLista(FabricaDialogoLista f);
FabricaDialogoArbol EstableceDialogoArbol(FabricaDialogoArbol f);
FabricaDialogoOpciones EstableceDialogoOpciones(FabricaDialogoOpciones f);

// The width an option list asks for: its longest text (the title
// included) at 120 twips a character.
int AnchoOpciones(const QString &titulo, const QStringList &textos);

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

    // Option lists shown in the list dialog without a query. None of them
    // touches ConsultaSearch's state (CampoDevuelto, Checks, CmpsDevueltos,
    // ValorDevuelto).
    // The chosen option's text; empty text when cancelled.
    QString MenuOpciones(const QString &Titulo, const QStringList &Opc);
    // Each option begins with its tick flag ("1" ticked). Returns empty
    // text; Valores holds the texts ticked when the user confirmed (absent
    // when cancelled). CmpsDevueltos is not used.
    QString CheckOpciones(const QString &Titulo, const QStringList *CmpsDevueltos, const QStringList &Opc);
    // The chosen line of a text file (Windows-1252, CR LF or LF); empty text
    // when cancelled or when the file cannot be read (told to the user).
    // Double quotes around the path are dropped. Separador is not used.
    QString ConsultaDesdeArchivo(const QString &Titulo, const QString &QueArchivo, const QString &Separador = QString());

    // The statement ConsultaSearch would list for these arguments (the
    // definition file, the settings and the table's own columns applied).
    // Empty when the table's record is refused.
    QString SentenciaDeConsulta(const QString &Sql, QString *CampoBusqueda = nullptr, QString *Where = nullptr,
                                const QString &SentenciaOpcional = QString()) const;

private:
    bool usaConsultaLike_ = false;
    lookup::ResultadoLista MuestraOpciones(const lookup::ParametrosOpciones &p);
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
