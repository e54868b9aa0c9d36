/*
 * Shows a lookup's rows as a tree under a single root and hands back either the chosen node's
 * value or a list of values from the ticked nodes. Mostrar copies the parameters, loads the tree,
 * runs the dialog and clears the nodes once the result is held. Loading, F5 and the CmdNueva
 * button all end in Armar, which reads the statement in Sql, arranges the rows and makes the
 * nodes. Sql is shared state: F5 rewrites it, and its text decides which of the two ways of
 * building is used. Node keys carry the codes from which accepting derives its values.
 */
#include "lookup/forms/Lib_FrmCons3Tree.h"

#include "data/DB_Dll.h"
#include "lookup/ArbolConsulta.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/StatementPump.h"
#include "platform/controls/FormularioDiferido.h"
#include "platform/controls/Twips.h"
#include "platform/controls/VbKeys.h"
#include "platform/ui/Ocupado.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "startup/TrataError.h"
#include "startup/forms/AvisoEspera.h"
#include "startup/forms/CargaViva.h"
#include "startup/forms/LecturaConAviso.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

#include <cmath>
#include <functional>
#include <optional>

namespace {

// The client area holds the whole of the buttons' frame (the designed
// outer height is a little short of it here).
constexpr int kAltoCliente = 4095 + 615;

} // namespace

Lib_FrmCons3Tree::Lib_FrmCons3Tree()
    : FrmConsComun(QStringLiteral("Lib_FrmCons3Tree"))
{
    // The client width is 5910 twips less the window frame. The std::min calls below cut wider
    // designed controls, such as the 5955 panel, down to it.
    const int ancho = 5910 - kMarcoAncho;
    resize(ctl::Px(ancho), ctl::Px(kAltoCliente));

    // The panel ends where the buttons' frame begins (its contents end above).
    CreaPanel(0, 0, std::min(5955, ancho), 4095);
    EscuchaTeclas(NuevaCaja(0, QComboBox::InsertAlphabetically))->setGeometry(ctl::Twips(0, 0, std::min(5895, ancho), 315));
    TreeV = new ctl::TreeView(picFields);
    TreeV->setObjectName(QStringLiteral("TreeV"));
    // The tree starts at 330, just below the 315-high search box, and ends at 330 + 3705 = 4035,
    // inside the 4095-high panel.
    TreeV->setGeometry(ctl::Twips(0, 330, std::min(5895, ancho), 3705));
    CreaEtiquetaCampo();

    // The frame starts where the panel ends: 4095 + 615 = 4710, exactly kAltoCliente, so changing
    // one of these heights means changing the others.
    CmdNueva = CreaBotonera({.l = 0, .t = 4095, .w = std::min(6180, ancho), .h = 615, .alto = 495, .aceptar = 120,
                             .cancelar = 2040, .nueva = 3915});
    MNU_Emergente = CreaMenuEmergente();

    connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
    connect(TreeV, &ctl::TreeView::DblClick, this, [this] { TreeV_DblClick(); });
    connect(TreeV, &ctl::TreeView::NodeCheck, this, [this](ctl::Node n) { TreeV_NodeCheck(n); });

    OrdenTabulacion(TreeV, CmdNueva);

    // primaryScreen can return null, and then the dialog stays where it is.
    if (const QScreen *pantalla = QGuiApplication::primaryScreen()) {
        QRect r = geometry();
        r.moveCenter(pantalla->availableGeometry().center());
        move(r.topLeft());
    }
}

Lib_FrmCons3Tree::~Lib_FrmCons3Tree() = default;

// ---------------------------------------------------------------- loading

lookup::ResultadoArbol Lib_FrmCons3Tree::Mostrar(const lookup::ParametrosArbol &p)
{
    Sql = p.Sql;
    CampoDevuelto = p.CampoDevuelto;
    CheckBoxes = p.CheckBoxes;
    Form_Load();
    // The result is taken before Form_Unload empties the tree.
    lookup::ResultadoArbol r = MuestraYLee<lookup::ResultadoArbol>();
    Form_Unload();
    return r;
}

void Lib_FrmCons3Tree::Form_Load()
{
    // One load at a time: an F5 that reached the dialog between the load's
    // reads would rebuild the tree being built.
    if (cargando_)
        return;
    ui::Ocupado ocupado;
    cargando_ = true;
    // The guard lowers the flag however the function is left; a flag left raised would make every
    // later load return at once.
    auto fin = qScopeGuard([this] { cargando_ = false; });
    vb::Tail tail(QStringLiteral("FORM_LOAD"), TrataErrorTail);
    // Starts each load with an engaged but empty list, so values from an earlier acceptance are
    // not kept.
    Valores = QVariantList();
    tail.step([&] { TreeV->ClearNodes(); });
    tail.step([&] { TreeV->setCheckBoxes(CheckBoxes); });
    tail.step([&] {
        if (lookup::EsConsultaFamilias(Sql))
            ArmarTreeVFamilias();
        else
            ArmarTreeVAutomatico();
    });
}

void Lib_FrmCons3Tree::ArmarTreeVFamilias()
{
    Armar(true);
}

void Lib_FrmCons3Tree::ArmarTreeVAutomatico()
{
    Armar(false);
}

// Runs as a chain of steps: reset the tree, add the root, settle the statement, read, arrange the
// rows, make the nodes. The root goes in before the read, so a refused, empty or cancelled query
// still leaves it on show.
void Lib_FrmCons3Tree::Armar(bool familias)
{
    vb::Tail tail(familias ? QStringLiteral("ArmarTreeVFamilias") : QStringLiteral("ArmarTreeVAutomatico"), TrataErrorTail);
    ado::Recordset rs;
    std::vector<lookup::FilaArbol> filas;
    bool leido = false;
    // A tree of a large table takes a while: one notice, shown once the wait
    // has lasted a moment, through the read and the making of the nodes; its
    // Cancelar stops either and leaves the root alone, with nothing told.
    std::optional<AvisoEspera> aviso(std::in_place, QStringLiteral("Consulta"), QStringLiteral("Buscando..."));
    bool seguido = true;
    // A stop is sticky: once seguido is false the && no longer pumps, so the later stages see the
    // same answer and quit too.
    const std::function<bool()> seguir = [&] { return seguido = seguido && !ado::PumpRunningStatement(); };
    // The window stays alive only while the nodes are made, never while a
    // fault is reported.
    const auto vivo = [&](const std::function<void()> &trabajo) {
        // trabajo is captured by copy because the parameter is a reference to a temporary that is
        // gone by the time the step runs. The other captures are locals of Armar that outlive the
        // run.
        return [&, trabajo] {
            CargaViva viva([&] { return aviso->Cancelada(); });
            trabajo();
        };
    };
    lookup::ArbolArmado arbol;
    std::vector<ctl::NewChildNode> nodos;
    const bool listo = tail.run({
        [&] {
            TreeV->ClearNodes();
            TreeV->setLineStyle(ctl::TreeView::tvwRootLines);
            TreeV->setStyle(ctl::TreeView::tvwTreelinesPlusMinusPictureText);
            TreeV->setCheckBoxes(CheckBoxes);
        },
        [&] { TreeV->AddNode(QString(), ctl::TreeView::tvwFirst, lookup::kClaveRaiz, lookup::kTextoRaiz).setExpanded(true); },
        [&] {
            // Replaces the member, not a local copy, so a later F5 or CmdNueva starts from this
            // statement.
            if (familias)
                Sql = lookup::SentenciaFamilias();
        },
        [&] { leido = LeeConAviso(*gConexion, Sql, rs, *aviso); },
        // A statement the database refused has been reported: the root stays alone.
        vivo([&] {
            // State is tested before Eof because ADO does not allow EOF to be asked of a closed
            // recordset.
            if (leido && rs.State() != 0 && !rs.Eof() && lookup::FilasArbol(rs, familias, filas, seguir))
                arbol = lookup::ArmaArbol(filas, familias, seguir);
        }),
        vivo([&] {
            if (!seguido)
                return;
            // The rows are released and the strings moved rather than copied, to keep memory down
            // on large trees. From here on arbol.nodos is empty, so AvisoArbol below must rely on
            // the other fields of arbol.
            filas = {};
            nodos.reserve(arbol.nodos.size());
            for (lookup::NodoArbol &n : arbol.nodos)
                nodos.push_back({std::move(n.padre), std::move(n.clave), std::move(n.texto)});
            arbol.nodos = {};
            TreeV->AddChildNodes(nodos, seguir);
        }),
    });
    // The waiting notice goes away before any message box can appear.
    aviso.reset();
    if (!listo || !leido)
        return;
    tail.step([&] { gConexion->CierraRecordset(rs); });
    // Tested after the recordset is closed, so a cancelled load closes it as well.
    if (!seguido)
        return;
    const QString texto = lookup::AvisoArbol(arbol);
    if (!texto.isEmpty())
        ui::MsgBox(texto, vb::vbExclamation, QStringLiteral("Aviso al Operador"));
}

// -------------------------------------------------------- searching, keys

void Lib_FrmCons3Tree::CmbSearch_Change(int Index)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("CmbSearch_Change"));
    tail.step([&] {
        QStringList textos;
        textos.reserve(TreeV->NodeCount());
        for (int i = 1; i <= TreeV->NodeCount(); ++i)
            textos << TreeV->Nodes(i).Text();
        const int k = lookup::BuscaNodo(textos, CmbSearch[size_t(Index)]->currentText());
        if (k < 0)
            return;
        // textos counts from 0 and Nodes from 1: a match at k = 0 is Nodes(1). A negative k has
        // already left the selection untouched.
        ctl::Node n = TreeV->Nodes(k + 1);
        TreeV->setSelectedItem(n);
        n.EnsureVisible();
    });
}

void Lib_FrmCons3Tree::CmbSearch_KeyDown(int Index, short &KeyCode, short)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("CmbSearch_KeyDown"));
    QComboBox *caja = CmbSearch[size_t(Index)];
    if (KeyCode == ctl::vbKey::F5) {
        // Zeroing the code marks the key as used up.
        KeyCode = 0;
        tail.step([&] {
            caja->setProperty("DataField", QStringLiteral("Descripcion"));
            // The typed text must be read before the box is emptied on the next line. The
            // rewritten Sql replaces the old one, so another F5 works on the result of this one.
            Sql = lookup::ReconsultaArbol(Sql, caja->property("DataField").toString(), caja->currentText());
            caja->setEditText(QString());
            Form_Load();
        });
    } else {
        PasaALaVista(KeyCode, TreeV);
    }
}

// The state only travels downwards: ticking the root ticks the whole tree, while unticking a child
// leaves its parent's tick as it was.
void Lib_FrmCons3Tree::TreeV_NodeCheck(ctl::Node Node)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("TreeV_NodeCheck"));
    tail.step([&] {
        const bool marcado = Node.Checked();
        // Every descendant takes the state, however deep it hangs.
        std::function<void(const ctl::Node &)> baja = [&](const ctl::Node &padre) {
            for (ctl::Node h = padre.Child(); !h.IsNothing(); h = h.Next()) {
                h.setChecked(marcado);
                baja(h);
            }
        };
        baja(Node);
    });
}

void Lib_FrmCons3Tree::TreeV_DblClick()
{
    // With check boxes on, a double click accepts the ticked nodes, not the one clicked.
    CmdAceptar_Click();
}

// ---------------------------------------------------------- accept, cancel

void Lib_FrmCons3Tree::CmdAceptar_Click()
{
    Acepta(TrataErrorTail, {[&] {
        if (CheckBoxes) {
            // Valores is optional and must hold a list before the append below.
            if (!Valores)
                Valores = QVariantList();
            for (int i = 1; i <= TreeV->NodeCount(); ++i) {
                const ctl::Node n = TreeV->Nodes(i);
                QString v;
                // A ticked node adds a value only if ValorMarcadoArbol returns true. Values follow
                // node order: with nodes 2 and 5 ticked and both accepted, the value of 2 comes
                // first.
                if (n.Checked() && lookup::ValorMarcadoArbol(CampoDevuelto, lookup::CodigoDeClave(n.Key()), v))
                    Valores->append(v);
            }
            return;
        }
        // No node, or the root: nothing chosen.
        const ctl::Node n = TreeV->SelectedItem();
        if (n.IsNothing() || n.Key() == lookup::kClaveRaiz)
            return;
        ValorDevuelto = lookup::ValorElegidoArbol(CampoDevuelto, lookup::CodigoDeClave(n.Key()));
    }});
}

void Lib_FrmCons3Tree::CmdNueva_Click()
{
    auto tail = vb::Tail::Skipping(QStringLiteral("CmdNueva_Click"));
    tail.step([&] {
        // Chooses by Sql as it stands now, which F5 may have rewritten since Mostrar set it.
        if (lookup::EsConsultaFamilias(Sql))
            ArmarTreeVFamilias();
        else
            ArmarTreeVAutomatico();
    });
}

void Lib_FrmCons3Tree::Form_Unload()
{
    // An error is shown and the unloading goes on.
    vb::Tail tail(QStringLiteral("Form_Unload"), [](const vb::ErrorVB &e, const QString &) {
        ui::MsgBox(e.Description(), vb::vbCritical, QStringLiteral("Aviso al Operador"));
        return int(vb::vbIgnore);
    });
    tail.step([&] { TreeV->ClearNodes(); });
}

bool Lib_FrmCons3Tree::eventFilter(QObject *o, QEvent *e)
{
    // The key may reach either the combo or its inner line edit, so both are matched. The type
    // test also makes the cast to QKeyEvent valid.
    if (e->type() == QEvent::KeyPress && (o == CmbSearch[0] || o == CmbSearch[0]->lineEdit())) {
        // Only the search box's keys; Escape goes on to the dialog.
        ctl::PuenteTeclas puente;
        puente.cajaKeyDown = [this](short &codigo, short shift) { CmbSearch_KeyDown(0, codigo, shift); };
        puente.escapeDelFormulario = false;
        if (ctl::PasaTecla(*static_cast<QKeyEvent *>(e), CmbSearch[0]->lineEdit(), puente))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

namespace lookup {

void InstalaDialogoArbol()
{
    // Registers a factory, not a dialog: each call builds a fresh one owned by the caller, so no
    // Sql or ticks pass from one lookup to the next.
    EstableceDialogoArbol([] { return std::make_unique<Lib_FrmCons3Tree>(); });
}

} // namespace lookup
